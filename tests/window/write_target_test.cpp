// A write goes to the key and value the user picked: a selected service's key
// is used exactly as named, and a surprising target is questioned first.
#include "support/editor_fixture.h"
#include "support/registry_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::wstring SERVICES = L"SYSTEM\\CurrentControlSet\\Services\\";

class WriteTargetTest : public EditorTest {
  protected:
    // An empty query lists every service through "Show All Services".
    void select_service(const std::wstring& query, const std::wstring& key) {
        if (query.empty()) {
            size_t before = log_line_count();
            press(controls().show_all_button);
            wait_for_search_end(before);
        } else {
            search_and_wait(query);
        }
        std::optional<int> row = row_of_key(key);
        ASSERT_TRUE(row.has_value()) << "no row for the key";
        click_row(*row);
    }
    std::optional<DWORD> start_of(HKEY root, const std::wstring& subkey,
                                  const std::wstring& name = L"Start") {
        DWORD data = 0;
        DWORD size = sizeof(data);
        DWORD type = 0;
        if (RegGetValueW(root, subkey.c_str(), name.c_str(), RRF_RT_ANY | RRF_SUBKEY_WOW6464KEY,
                         &type, &data, &size) != ERROR_SUCCESS ||
            type != REG_DWORD)
            return std::nullopt;
        return data;
    }
    TemporaryProfile profile_{UntouchedStartTypes::already_saved};
};

// Keys whose names differ only by what trimming removes.
TEST_F(WriteTargetTest, SelectedKeyIsWrittenExactlyAndBackedUpExactly) {
    TestKey plain = TestKey::service(L"DorvanelRtTrail");
    TestKey trailing = TestKey::service(L"DorvanelRtTrail ");
    TestKey no_break_space = TestKey::service(L"\u00A0");
    plain.set_dword(L"Start", 3);
    trailing.set_dword(L"Start", 2);
    no_break_space.set_dword(L"Start", 2);
    open_editor();

    struct Case {
        const char* what;
        std::wstring query;
        const TestKey* selected;
        std::vector<Answer> answers;
    };
    const Answer confirm{L"Confirm registry write", L"Yes"};
    const Answer updated{L"Registry updated", L"OK"};
    const std::vector<Case> cases = {
        {"trailing blank", L"DorvanelRtTrail", &trailing, {confirm, updated}},
        // Invisible in the path: questioned first, then written to that key alone.
        {"no-break space only",
         L"",
         &no_break_space,
         {{L"Check the write target", L"Yes"}, confirm, updated}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        std::wstring key = test.selected->subkey().substr(SERVICES.size());
        select_service(test.query, key);
        EXPECT_EQ(editor().current_value_var(), L"2 - Automatic (REG_DWORD)")
            << "shows another key's value";
        editor().set_value_data_var(L"Disabled (4)");
        auto seen = apply_answering(test.answers);
        ASSERT_TRUE(seen.back().found) << "the flow of boxes changed";
        EXPECT_EQ(test.selected->dword_value(L"Start"), 4u);
        EXPECT_EQ(plain.dword_value(L"Start"), 3u) << "written to the trimmed name's key";
        EXPECT_FALSE(start_of(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services"))
            << "written on the Services key itself";
        std::vector<std::wstring> backups = profile_.backup_files();
        ASSERT_FALSE(backups.empty());
        std::wstring backup = read_utf16_file(backups.back());
        EXPECT_NE(backup.find(L"[" + test.selected->path() + L"]\r\n\"Start\"=dword:00000002"),
                  std::wstring::npos)
            << "the backup holds another key";
        EXPECT_EQ(backup.find(L"[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services]"),
                  std::wstring::npos)
            << "the whole Services tree was exported";
    }
}

TEST_F(WriteTargetTest, SurprisingTargetsAreQuestionedWithNoAsDefault) {
    TestKey service = TestKey::service(L"DorvanelTargetCheck");
    service.set_dword(L"Start", 3);
    service.set_text(L"Description", L"Some text that is not a number");
    open_editor();
    select_service(L"DorvanelTargetCheck", L"DorvanelTargetCheck");

    struct Case {
        const char* what;
        std::wstring name;
        std::wstring reason; // part of the question's text
    };
    const std::vector<Case> cases = {
        {"zero-width space in the name", L"Start\u200b", L"Start<U+200B>"},
        {"new value", L"NewOne",
         L"The value NewOne does not exist in this key; it would be created."},
        {"type change", L"Description",
         L"The value Description holds REG_SZ data, which the DWORD would replace:\nSome text"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        editor().set_value_name_var(test.name);
        editor().set_value_data_var(L"4");
        size_t before = log_line_count();
        auto seen = apply_answering({{L"Check the write target", L"No"}});
        ASSERT_TRUE(seen[0].found) << "no warning";
        EXPECT_NE(seen[0].text.find(test.reason), std::wstring::npos)
            << testing::PrintToString(seen[0].text);
        EXPECT_EQ(seen[0].focused_text, L"No") << "Yes is the default answer";
        EXPECT_EQ(log_line_count(), before) << "No stops silently";
        EXPECT_FALSE(find_process_window(L"Confirm registry write"));
    }
    EXPECT_EQ(service.dword_value(L"Start"), 3u);
    EXPECT_FALSE(service.has_value(L"Start\u200b"));
    EXPECT_FALSE(service.has_value(L"NewOne"));

    // Yes goes on to the usual confirmation and writes.
    editor().set_value_name_var(L"Description");
    auto seen = apply_answering({{L"Check the write target", L"Yes"},
                                 {L"Confirm registry write", L"Yes"},
                                 {L"Registry updated", L"OK"}});
    ASSERT_TRUE(seen[2].found);
    EXPECT_EQ(service.dword_value(L"Description"), 4u);
}

TEST_F(WriteTargetTest, LineBreakInTheNameRefusesTheBackupAndTheWrite) {
    TestKey service = TestKey::service(L"DorvanelLineBreak");
    service.set_dword(L"Start", 3);
    open_editor();
    select_service(L"DorvanelLineBreak", L"DorvanelLineBreak");
    editor().set_value_name_var(L"Sta\nrt");
    editor().set_value_data_var(L"4");
    auto seen = apply_answering({{L"Check the write target", L"Yes"},
                                 {L"Confirm registry write", L"Yes"},
                                 {L"Write failed", L"OK"}});
    ASSERT_TRUE(seen[2].found);
    EXPECT_NE(seen[2].text.find(L"line break"), std::wstring::npos);
    EXPECT_NE(seen[2].text.find(L"Untick \"Export .reg backup before writing\""),
              std::wstring::npos);
    EXPECT_FALSE(service.has_value(L"Sta\nrt"));
    EXPECT_TRUE(profile_.backup_files().empty());
}

} // namespace
