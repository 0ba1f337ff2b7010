#include "core/changes_elsewhere.h"
#include "core/update_pacer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;
using Clock = UpdatePacer::Clock;

constexpr milliseconds PERIOD{500};

// A script of what the window tells the pacer, with the delay (or none) it
// must answer each time, or for due() whether an update starts.
enum class Told { changed, due, ended };
struct Step {
    int at_ms;
    Told told;
    std::optional<int> delay_ms; // changed/ended: the delay asked for
    bool starts = false;         // due: whether an update starts
};

void play(const char* what, const std::vector<Step>& steps) {
    SCOPED_TRACE(what);
    UpdatePacer pacer(PERIOD);
    const Clock::time_point zero{};
    for (const Step& step : steps) {
        SCOPED_TRACE("at " + std::to_string(step.at_ms) + " ms");
        const Clock::time_point now = zero + milliseconds(step.at_ms);
        switch (step.told) {
        case Told::changed: {
            const std::optional<milliseconds> delay = pacer.changed(now);
            EXPECT_EQ(delay ? std::optional<int>(static_cast<int>(delay->count())) : std::nullopt,
                      step.delay_ms);
            break;
        }
        case Told::due:
            EXPECT_EQ(pacer.due(now), step.starts);
            break;
        case Told::ended: {
            const std::optional<milliseconds> delay = pacer.ended(now);
            EXPECT_EQ(delay ? std::optional<int>(static_cast<int>(delay->count())) : std::nullopt,
                      step.delay_ms);
            break;
        }
        }
    }
}

TEST(UpdatePacer, TurnsBurstsIntoAtMostOneUpdatePerPeriodAndLosesNoChange) {
    play("a first change is read at once",
         {{0, Told::changed, 0}, {0, Told::due, {}, true}, {40, Told::ended, std::nullopt}});
    play("a burst while the timer runs plans nothing more", {{0, Told::changed, 0},
                                                             {1, Told::changed, std::nullopt},
                                                             {2, Told::changed, std::nullopt},
                                                             {5, Told::due, {}, true},
                                                             {60, Told::ended, std::nullopt}});
    play("a change during an update brings one more update, a period after the first began",
         {{0, Told::changed, 0},
          {0, Told::due, {}, true},
          {100, Told::changed, std::nullopt},
          {200, Told::changed, std::nullopt},
          {300, Told::ended, 200},
          {500, Told::due, {}, true},
          {550, Told::ended, std::nullopt}});
    play("a change soon after an update waits for the rest of the period",
         {{0, Told::changed, 0},
          {0, Told::due, {}, true},
          {50, Told::ended, std::nullopt},
          {120, Told::changed, 380},
          {500, Told::due, {}, true}});
    play("a change long after the last update is read at once", {{0, Told::changed, 0},
                                                                 {0, Told::due, {}, true},
                                                                 {50, Told::ended, std::nullopt},
                                                                 {2000, Told::changed, 0}});
    play("a late timer while an update runs starts nothing",
         {{0, Told::changed, 0}, {0, Told::due, {}, true}, {10, Told::due, {}, false}});
}

TEST(UpdatePacer, ResetForgetsWhatWasPlanned) {
    UpdatePacer pacer(PERIOD);
    const Clock::time_point zero{};
    ASSERT_TRUE(pacer.changed(zero));
    ASSERT_TRUE(pacer.due(zero));
    pacer.reset();
    EXPECT_FALSE(pacer.due(zero)) << "nothing is planned after a reset";
    EXPECT_EQ(pacer.changed(zero + milliseconds(10)), milliseconds(0))
        << "no update runs and none began after the reset";
}

ServiceMatch service(std::wstring key, std::optional<std::int64_t> start,
                     std::optional<std::int64_t> delayed = std::nullopt,
                     std::wstring display = L"Shown") {
    ServiceMatch match;
    match.key = std::move(key);
    match.display = std::move(display);
    if (start)
        match.start = WholeNumber::from_signed(*start);
    if (delayed)
        match.delayed_autostart = WholeNumber::from_signed(*delayed);
    return match;
}

TEST(ChangesElsewhere, FindsTheShownServicesTheListingSeesOtherwise) {
    const std::vector<ServiceMatch> shown = {service(L"Alpha", 3), service(L"Beta", 2),
                                             service(L"Gamma", 4), service(L"Gone", 3),
                                             service(L"Delta", 2, 1)};
    const std::vector<ServiceMatch> listed = {
        service(L"ALPHA", 4), // Start moved; names compare as the registry does
        service(L"Beta", 2, std::nullopt, L"Renamed"), // only the display name moved
        service(L"Gamma", 4),                          // unchanged
        service(L"New", 3),                            // not shown: left for the next search
        service(L"Delta", 2, 0)};                      // the delay went away

    const std::vector<ServiceChangedElsewhere> changed = services_changed_elsewhere(shown, listed);

    ASSERT_EQ(changed.size(), 3u);
    EXPECT_EQ(changed[0].now.key, L"Alpha") << "the key as the table shows it";
    EXPECT_EQ(changed[0].now.start, WholeNumber::from_signed(4));
    EXPECT_TRUE(changed[0].start_changed);
    EXPECT_EQ(changed[1].now.display, L"Renamed");
    EXPECT_FALSE(changed[1].start_changed);
    EXPECT_EQ(changed[2].now.key, L"Delta");
    EXPECT_TRUE(changed[2].start_changed);
}

TEST(ChangesElsewhere, NamesTheNewStartTypeAsTheServicesConsoleDoes) {
    struct Case {
        ServiceMatch now;
        const wchar_t* line;
    };
    const Case cases[] = {
        {service(L"ZzX", 4), L"ZzX: start type changed elsewhere to Disabled"},
        {service(L"ZzX", 2, 1), L"ZzX: start type changed elsewhere to Automatic (Delayed Start)"},
        {service(L"ZzX", 2, 0), L"ZzX: start type changed elsewhere to Automatic"},
        {service(L"ZzX", 3, 1), L"ZzX: start type changed elsewhere to Manual"},
        {service(L"ZzX", 9), L"ZzX: start type changed elsewhere to 9 - Unknown"},
        {service(L"ZzX", std::nullopt), L"ZzX: start type changed elsewhere to Not found"},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(changed_elsewhere_line(entry.now), entry.line);
}

TEST(ChangesElsewhere, AThousandAtOnceGiveAFewLinesAndACount) {
    std::vector<ServiceChangedElsewhere> changed;
    for (int index = 0; index < 13; ++index)
        changed.push_back({service(L"S" + std::to_wstring(index), 4), index != 5});
    const std::vector<std::wstring> lines = changed_elsewhere_lines(changed, 10);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], L"S0: start type changed elsewhere to Disabled");
    EXPECT_EQ(lines[5], L"S6: start type changed elsewhere to Disabled")
        << "a change of the display name alone is not a start type's";
    EXPECT_EQ(lines[10], L"2 more services: start type changed elsewhere");

    changed.resize(12);
    EXPECT_EQ(changed_elsewhere_lines(changed, 10).back(),
              L"1 more service: start type changed elsewhere");
    EXPECT_TRUE(changed_elsewhere_lines({}, 10).empty());
}

} // namespace
