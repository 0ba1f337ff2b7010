#include "core/service_filter.h"

#include "core/service_facts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

constexpr unsigned long RUNNING = static_cast<unsigned long>(ServiceState::running);
constexpr unsigned long STOPPED = static_cast<unsigned long>(ServiceState::stopped);
constexpr unsigned long PAUSED = static_cast<unsigned long>(ServiceState::paused);
constexpr unsigned long START_PENDING = static_cast<unsigned long>(ServiceState::start_pending);

std::optional<WholeNumber> start(std::int64_t number) {
    return WholeNumber::from_signed(number);
}

const ServiceFilter ALL{};
const ServiceFilter AUTOMATIC{StartGroup::automatic, std::nullopt};
const ServiceFilter MANUAL{StartGroup::manual, std::nullopt};
const ServiceFilter DISABLED{StartGroup::disabled, std::nullopt};
const ServiceFilter BOOT_AND_SYSTEM{StartGroup::boot_and_system, std::nullopt};
const ServiceFilter RUNNING_ONLY{std::nullopt, RunState::running};
const ServiceFilter STOPPED_ONLY{std::nullopt, RunState::stopped};
const ServiceFilter MANUAL_AND_STOPPED{StartGroup::manual, RunState::stopped};

TEST(ServiceFilter, DecidesEachServiceByStartTypeAndState) {
    struct Case {
        const char* what;
        ServiceFilter filter;
        std::optional<WholeNumber> start;
        std::optional<unsigned long> state;
        bool passes;
    };
    const Case cases[] = {
        {"all lets a service with nothing known pass", ALL, std::nullopt, std::nullopt, true},
        {"all lets an odd start pass", ALL, start(99), PAUSED, true},
        {"automatic", AUTOMATIC, start(2), std::nullopt, true},
        {"automatic is not manual", AUTOMATIC, start(3), RUNNING, false},
        {"automatic without a start value", AUTOMATIC, std::nullopt, RUNNING, false},
        {"automatic is not 2 plus 2^32", AUTOMATIC, start(4294967298), std::nullopt, false},
        {"automatic is not -2", AUTOMATIC, start(-2), std::nullopt, false},
        {"manual", MANUAL, start(3), STOPPED, true},
        {"manual is not disabled", MANUAL, start(4), STOPPED, false},
        {"disabled", DISABLED, start(4), std::nullopt, true},
        {"disabled is not an unknown 5", DISABLED, start(5), std::nullopt, false},
        {"boot", BOOT_AND_SYSTEM, start(0), std::nullopt, true},
        {"system", BOOT_AND_SYSTEM, start(1), RUNNING, true},
        {"boot and system is not automatic", BOOT_AND_SYSTEM, start(2), RUNNING, false},
        {"running", RUNNING_ONLY, start(3), RUNNING, true},
        {"running is not stopped", RUNNING_ONLY, start(2), STOPPED, false},
        {"running is not start pending", RUNNING_ONLY, start(2), START_PENDING, false},
        {"running is not paused", RUNNING_ONLY, start(2), PAUSED, false},
        {"a driver the manager does not know is not running", RUNNING_ONLY, start(1), std::nullopt,
         false},
        {"stopped", STOPPED_ONLY, start(4), STOPPED, true},
        {"paused", ServiceFilter{std::nullopt, RunState::paused}, start(3), PAUSED, true},
        {"paused is not running", ServiceFilter{std::nullopt, RunState::paused}, start(3), RUNNING,
         false},
        {"start pending", ServiceFilter{std::nullopt, RunState::start_pending}, start(2),
         START_PENDING, true},
        {"a service the manager does not know is not paused",
         ServiceFilter{std::nullopt, RunState::paused}, start(3), std::nullopt, false},
        {"a driver the manager does not know is not stopped", STOPPED_ONLY, start(1), std::nullopt,
         false},
        {"stopped is not paused", STOPPED_ONLY, start(3), PAUSED, false},
        {"both parts hold", MANUAL_AND_STOPPED, start(3), STOPPED, true},
        {"the start part fails", MANUAL_AND_STOPPED, start(2), STOPPED, false},
        {"the state part fails", MANUAL_AND_STOPPED, start(3), RUNNING, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passes_service_filter(c.filter, c.start, c.state, std::nullopt), c.passes)
            << c.what;
}

std::optional<WholeNumber> type(std::int64_t number) {
    return WholeNumber::from_signed(number);
}

// Type bits, not whole values: a driver is kernel (0x1) or file system
// (0x2), a service own (0x10) or share process (0x20), per-user ones too.
TEST(ServiceFilter, TellsServicesFromDriversByTheirType) {
    const ServiceFilter SERVICES{std::nullopt, std::nullopt, ServiceKind::services};
    const ServiceFilter DRIVERS{std::nullopt, std::nullopt, ServiceKind::drivers};
    const ServiceFilter AUTOMATIC_DRIVERS{StartGroup::automatic, std::nullopt,
                                          ServiceKind::drivers};
    struct Case {
        const char* what;
        ServiceFilter filter;
        std::optional<WholeNumber> start;
        std::optional<WholeNumber> type;
        bool passes;
    };
    const Case cases[] = {
        {"kernel driver", DRIVERS, start(1), type(0x1), true},
        {"file system driver", DRIVERS, start(0), type(0x2), true},
        {"own process is no driver", DRIVERS, start(3), type(0x10), false},
        {"own process", SERVICES, start(3), type(0x10), true},
        {"share process", SERVICES, start(2), type(0x20), true},
        {"interactive share process", SERVICES, start(2), type(0x120), true},
        {"per-user own process", SERVICES, start(3), type(0x50), true},
        {"per-user share process", SERVICES, start(3), type(0x60), true},
        {"kernel driver is no service", SERVICES, start(1), type(0x1), false},
        {"an adapter is neither", SERVICES, start(3), type(0x4), false},
        {"an adapter is no driver", DRIVERS, start(3), type(0x4), false},
        {"no Type is neither service", SERVICES, start(3), std::nullopt, false},
        {"no Type is neither driver", DRIVERS, start(3), std::nullopt, false},
        {"a Type beyond 32 bits is neither", DRIVERS, start(3), type(0x100000001), false},
        {"both kinds let no Type pass", ALL, start(3), std::nullopt, true},
        {"kind and start both hold", AUTOMATIC_DRIVERS, start(2), type(0x1), true},
        {"kind holds, start fails", AUTOMATIC_DRIVERS, start(3), type(0x1), false},
        {"start holds, kind fails", AUTOMATIC_DRIVERS, start(2), type(0x20), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passes_service_filter(c.filter, c.start, std::nullopt, c.type), c.passes)
            << c.what;
}

TEST(ServiceFilter, NamesTheFilterForTheLog) {
    EXPECT_EQ(service_filter_name(ServiceFilter{std::nullopt, std::nullopt, ServiceKind::drivers}),
              L"Drivers");
    EXPECT_EQ(service_filter_name(
                  ServiceFilter{StartGroup::manual, RunState::running, ServiceKind::services}),
              L"Manual, Running, Services");
    EXPECT_EQ(service_filter_name(ALL), L"All");
    EXPECT_EQ(service_filter_name(BOOT_AND_SYSTEM), L"Boot and system");
    EXPECT_EQ(service_filter_name(STOPPED_ONLY), L"Stopped");
    EXPECT_EQ(service_filter_name(MANUAL_AND_STOPPED), L"Manual, Stopped");
}

TEST(ServiceFilter, CountsWhatIsShown) {
    EXPECT_EQ(shown_count_line(3, 25, RUNNING_ONLY),
              L"Showing 3 of 25 services found (Show: Running).");
    EXPECT_EQ(shown_count_line(1, 1, ALL), L"Showing 1 of 1 service found (Show: All).");
    EXPECT_EQ(nothing_shown_text(2, DISABLED), L"None of the 2 services found is Disabled.");
}

} // namespace
