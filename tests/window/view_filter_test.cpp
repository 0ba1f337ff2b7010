// View > Show: the table lists the search's matches of one start type or
// state, chosen again without a new scan.
#include "support/editor_fixture.h"

#include "core/service_facts.h"
#include "ui/ui_support.h"
#include "window/commands.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace {

constexpr unsigned long RUNNING = static_cast<unsigned long>(ServiceState::running);
constexpr unsigned long STOPPED = static_cast<unsigned long>(ServiceState::stopped);
constexpr unsigned long PAUSED = static_cast<unsigned long>(ServiceState::paused);

ServiceMatch service(std::wstring key, unsigned start, std::optional<unsigned> delayed = {}) {
    ServiceMatch match;
    match.key = std::move(key);
    match.display = match.key + L" display";
    match.start = WholeNumber::from_unsigned(start);
    if (delayed)
        match.delayed_autostart = WholeNumber::from_unsigned(*delayed);
    match.image = L"C:\\" + match.key + L".exe";
    return match;
}

// Every kind once under "alpha", and one more automatic, running service that
// the search for "alpha" does not find.
std::vector<ServiceMatch> all_services() {
    return {service(L"alpha_auto", 2),   service(L"alpha_delayed", 2, 1),
            service(L"alpha_manual", 3), service(L"alpha_disabled", 4),
            service(L"alpha_boot", 0),   service(L"alpha_system", 1),
            service(L"alpha_paused", 3), service(L"beta_auto", 2)};
}

RegistryNameMap<unsigned long> states() {
    // alpha_disabled and alpha_boot: not known to the manager (a driver not
    // registered), so neither running nor stopped.
    RegistryNameMap<unsigned long> known;
    known[L"alpha_auto"] = RUNNING;
    known[L"alpha_delayed"] = STOPPED;
    known[L"alpha_manual"] = STOPPED;
    known[L"alpha_system"] = RUNNING;
    known[L"alpha_paused"] = PAUSED;
    known[L"beta_auto"] = RUNNING;
    return known;
}

class ViewFilterTest : public EditorTest {
  protected:
    void open_with_services() {
        open_editor({.scan =
                         [scans = scans_](const std::wstring& query) {
                             ++*scans;
                             std::vector<ServiceMatch> found;
                             for (const ServiceMatch& match : all_services())
                                 if (match.key.find(query) != std::wstring::npos)
                                     found.push_back(match);
                             return found;
                         },
                     .service_states = [] { return states(); }});
    }
    std::set<std::wstring> listed_keys() {
        const std::vector<std::wstring> keys = column_texts(0);
        return {keys.begin(), keys.end()};
    }
    bool ticked(UINT id) {
        HMENU bar = GetMenu(editor().window());
        update_menu_items(show_menu(bar), editor());
        return (GetMenuState(show_menu(bar), id, MF_BYCOMMAND) & MF_CHECKED) != 0;
    }
    static HMENU show_menu(HMENU bar) {
        // View > Show
        for (int top = 0; top < GetMenuItemCount(bar); ++top) {
            HMENU menu = GetSubMenu(bar, top);
            for (int position = 0; position < GetMenuItemCount(menu); ++position)
                if (HMENU inner = GetSubMenu(menu, position);
                    inner && GetMenuState(inner, IDM_VIEW_SHOW_ALL, MF_BYCOMMAND) != ~0u)
                    return inner;
        }
        return nullptr;
    }
    std::shared_ptr<std::atomic<int>> scans_ = std::make_shared<std::atomic<int>>(0);
};

TEST_F(ViewFilterTest, ShowListsOnlyTheMatchesOfTheChosenKindWithoutANewScan) {
    open_with_services();
    search_and_wait(L"alpha");
    ASSERT_EQ(table_rows().size(), 7u);
    EXPECT_TRUE(ticked(IDM_VIEW_SHOW_ALL));
    EXPECT_EQ(editor().status_bar().part_text(0), L"7 services listed");
    const int scans_after_search = scans_->load();

    struct Case {
        UINT command;
        std::set<std::wstring> listed;
        const wchar_t* name;
    };
    const Case cases[] = {
        {IDM_VIEW_SHOW_AUTOMATIC, {L"alpha_auto", L"alpha_delayed"}, L"Automatic"},
        {IDM_VIEW_SHOW_MANUAL, {L"alpha_manual", L"alpha_paused"}, L"Manual"},
        {IDM_VIEW_SHOW_DISABLED, {L"alpha_disabled"}, L"Disabled"},
        {IDM_VIEW_SHOW_BOOT_AND_SYSTEM, {L"alpha_boot", L"alpha_system"}, L"Boot and system"},
        {IDM_VIEW_SHOW_RUNNING, {L"alpha_auto", L"alpha_system"}, L"Running"},
        {IDM_VIEW_SHOW_STOPPED, {L"alpha_delayed", L"alpha_manual"}, L"Stopped"},
    };
    for (const Case& c : cases) {
        menu_command(c.command);
        EXPECT_EQ(listed_keys(), c.listed) << c.command;
        EXPECT_TRUE(ticked(c.command)) << c.command;
        EXPECT_FALSE(ticked(IDM_VIEW_SHOW_ALL)) << c.command;
        const std::wstring count = std::to_wstring(c.listed.size());
        EXPECT_EQ(editor().status_bar().part_text(0), count + L" of 7 services listed");
        EXPECT_EQ(log_entries_without_time().back(),
                  L"Showing " + count + L" of 7 services found (Show: " + c.name + L").");
    }
    menu_command(IDM_VIEW_SHOW_ALL);
    EXPECT_EQ(table_rows().size(), 7u);
    EXPECT_EQ(editor().status_bar().part_text(0), L"7 services listed");
    EXPECT_EQ(scans_->load(), scans_after_search); // the rows found were filtered again
}

TEST_F(ViewFilterTest, ANewSearchKeepsTheFilterAndTheSort) {
    open_with_services();
    menu_command(IDM_VIEW_SHOW_RUNNING);
    click_heading(0);
    size_t before = log_line_count();
    search_and_wait(L"a");
    EXPECT_EQ(column_texts(0),
              (std::vector<std::wstring>{L"alpha_auto", L"alpha_system", L"beta_auto"}));
    const std::vector<std::wstring> entries = log_entries_without_time();
    ASSERT_GE(entries.size(), before + 4);
    EXPECT_EQ(entries[before + 1], L"Found 8 matching service entries.");
    EXPECT_EQ(entries[before + 2], L"Showing 3 of 8 services found (Show: Running).");
    // A filter that lets nothing through says so in the empty table.
    menu_command(IDM_VIEW_SHOW_DISABLED);
    search_and_wait(L"beta");
    EXPECT_TRUE(table_rows().empty());
    EXPECT_EQ(editor().empty_table_text(), L"None of the 1 service found is Disabled.");
}

// Access keys: the new Show menu leads nowhere twice, in any menu.
TEST_F(ViewFilterTest, AccessKeysAreUniqueWithinEveryMenu) {
    open_with_services();
    std::function<void(HMENU, const std::wstring&)> check = [&](HMENU menu,
                                                                const std::wstring& name) {
        std::map<wchar_t, std::wstring> owners;
        for (int position = 0; position < GetMenuItemCount(menu); ++position) {
            wchar_t text[128] = {};
            GetMenuStringW(menu, static_cast<UINT>(position), text, 128, MF_BYPOSITION);
            const std::wstring item = text;
            const size_t amp = item.find(L'&');
            if (amp != std::wstring::npos && amp + 1 < item.size()) {
                const wchar_t key = static_cast<wchar_t>(towupper(item[amp + 1]));
                EXPECT_FALSE(owners.count(key))
                    << "Alt+" << static_cast<char>(key) << " in " << testing::PrintToString(name)
                    << ": " << testing::PrintToString(owners[key]) << " and "
                    << testing::PrintToString(item);
                owners[key] = item;
            }
            if (HMENU inner = GetSubMenu(menu, position))
                check(inner, item);
        }
    };
    check(GetMenu(editor().window()), L"menu bar");
    HMENU show = show_menu(GetMenu(editor().window()));
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(GetMenuItemCount(show), 13); // ten choices and three separators
}

} // namespace
