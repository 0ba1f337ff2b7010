// Service keys with names that break naive code: the longest name the
// registry allows, command-line metacharacters and quotes, non-Latin letters,
// characters outside the Basic Multilingual Plane. Each is found, selected,
// backed up through reg.exe and written like any other service.
#include "robustness_support.h"

#include "text/display_text.h"
#include "support/registry_fixture.h"

#include <algorithm>
#include <cwctype>
#include <set>

namespace {

std::wstring longest_name() {
    std::wstring name = L"DorvanelLong-";
    while (name.size() < 255)
        name += static_cast<wchar_t>(L'0' + name.size() % 10);
    name.back() = L'Z';
    return name;
}

struct HostileName {
    const char* what;
    std::wstring name;
    // The backup file name without "_{timestamp}.reg".
    std::wstring safe_name;
};

std::vector<HostileName> hostile_names() {
    const std::wstring prefix = L"HKLM_SYSTEM_CurrentControlSet_Services_";
    const std::wstring longest = longest_name();
    return {
        // Too long for a file name: the root and the start of the name stay,
        // with the end of the name after "..".
        {"255 characters", longest,
         (prefix + longest).substr(0, 78) + L".." + longest.substr(longest.size() - 40)},
        {"shell metacharacters and quotes", L"Dorvanel \"q\" 100% & ^c! %PATH% |<>",
         prefix + L"Dorvanel_q_100_c_PATH_"},
        {"ends in a quote, double blank", L"Dorvanel  end\"", prefix + L"Dorvanel_end_"},
        {"Cyrillic", L"Dorvanel\u0421\u043B\u0443\u0436\u0431\u0430-\u0414",
         prefix + L"Dorvanel_-_"},
        {"CJK", L"Dorvanel\u670D\u52A1\u6D4B\u8BD5.v2", prefix + L"Dorvanel_.v2"},
        {"outside the BMP", L"Dorvanel\U0001F600Smile\U00010400", prefix + L"Dorvanel_Smile_"},
    };
}

bool is_timestamp_tail(const std::wstring& tail) {
    // "_YYYYMMDD_HHMMSS.reg"
    if (tail.size() != 20 || tail[0] != L'_' || tail[9] != L'_' || tail.substr(16) != L".reg")
        return false;
    for (size_t index = 1; index < 16; ++index)
        if (index != 9 && !iswdigit(tail[index]))
            return false;
    return true;
}

std::wstring display_name_for(size_t index) {
    return L"Dorvanel hostile name " + std::to_wstring(index);
}

} // namespace

TEST_F(RobustnessTest, HostileServiceNamesWorkEndToEnd) {
    const auto names = hostile_names();
    std::vector<std::unique_ptr<TestKey>> services;
    for (size_t index = 0; index < names.size(); ++index) {
        auto service = std::make_unique<TestKey>(
            HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\" + names[index].name);
        service->set_text(L"DisplayName", display_name_for(index));
        service->set_text(L"ImagePath", L"C:\\hostile\\" + std::to_wstring(index) + L".exe",
                          REG_EXPAND_SZ);
        service->set_dword(L"Start", 3);
        services.push_back(std::move(service));
    }
    TemporaryProfile profile{UntouchedStartTypes::already_saved};
    open_editor();

    for (size_t index = 0; index < names.size(); ++index) {
        const HostileName& hostile = names[index];
        const TestKey& service = *services[index];
        const std::wstring path = SERVICES_PATH_TEXT + hostile.name;
        SCOPED_TRACE(hostile.what);
        ASSERT_EQ(service.path(), path);

        // Listed by a search for its own name, row text exact.
        search_and_wait(hostile.name);
        std::optional<int> row = row_of_key(hostile.name);
        ASSERT_TRUE(row.has_value()) << "not listed";
        EXPECT_EQ(table_rows()[static_cast<size_t>(*row)],
                  (std::vector<std::wstring>{hostile.name, display_name_for(index), L"3 - Manual",
                                             L"C:\\hostile\\" + std::to_wstring(index) + L".exe"}));

        // Selected: the path and the current value.
        size_t before = log_line_count();
        click_row(*row);
        ASSERT_TRUE(pump_messages_until([&] { return log_line_count() > before; }, 10s));
        EXPECT_EQ(editor().path_var(), path);
        EXPECT_EQ(editor().current_value_var(), L"3 - Manual (REG_DWORD)");
        EXPECT_EQ(log_entries_without_time().back(), L"Read " + path + L"\\Start: 3");

        // Backed up and written.
        auto files_before = profile.backup_files();
        before = log_line_count();
        auto seen =
            apply_answering({{L"Confirm registry write", L"Yes"}, {L"Registry updated", L"OK"}});
        ASSERT_TRUE(seen[0].found);
        // A path past about 200 characters is shortened in its middle in the box.
        EXPECT_EQ(seen[0].text, confirmation_text(shown_name(path), L"Start", L"4 - Disabled"));
        ASSERT_TRUE(seen[1].found) << "the write did not succeed: "
                                   << testing::PrintToString(log_entries_without_time().back());
        EXPECT_EQ(service.dword_value(L"Start"), 4u);

        auto files_after = profile.backup_files();
        std::set<std::wstring> new_files(files_after.begin(), files_after.end());
        for (const auto& file : files_before)
            new_files.erase(file);
        ASSERT_EQ(new_files.size(), 1u);
        const std::wstring backup = *new_files.begin();
        std::wstring file_name = file_name_of(backup);
        ASSERT_GE(file_name.size(), hostile.safe_name.size());
        EXPECT_EQ(file_name.substr(0, hostile.safe_name.size()), hostile.safe_name);
        EXPECT_TRUE(is_timestamp_tail(file_name.substr(hostile.safe_name.size())))
            << testing::PrintToString(file_name);
        std::wstring exported = read_utf16_file(backup);
        EXPECT_NE(exported.find(L"[" + path + L"]"), std::wstring::npos)
            << "the key name did not reach reg.exe whole";
        EXPECT_EQ(new_log_entries(before),
                  (std::vector<std::wstring>{
                      L"Backup exported: " + backup, L"Set " + path + L"\\Start: 3 -> 4 (Disabled)",
                      L"Read " + path + L"\\Start: 4",
                      // A key made here, not registered with the manager.
                      hostile.name + L": Disabled takes effect when Windows restarts "
                                     L"(the Service Control Manager does not know "
                                     L"this service yet)."}));
        EXPECT_EQ(table_rows()[static_cast<size_t>(*row)][2], L"4 - Disabled");
    }
}
