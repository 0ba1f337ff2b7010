// Pieces shared by the robustness tests: the window fixture with boxes
// answered in turn, and checks on the log's newest entries.
#pragma once

#include "support/dialog_driver.h"
#include "support/editor_fixture.h"
#include "ui/ui_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

inline const std::wstring SERVICES_PATH_TEXT =
    L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";

class RobustnessTest : public EditorTest {
  protected:
    std::vector<std::wstring> new_log_entries(size_t before) {
        auto entries = log_entries_without_time();
        if (before >= entries.size())
            return {};
        return std::vector<std::wstring>(entries.begin() + static_cast<std::ptrdiff_t>(before),
                                         entries.end());
    }

    // True when the log's text ends with exactly this entry (time stamp aside);
    // works for entries whose text holds line breaks of its own.
    bool log_ends_with_entry(const std::wstring& text) {
        std::wstring expected;
        for (wchar_t c : text) {
            if (c == L'\n' && (expected.empty() || expected.back() != L'\r'))
                expected += L'\r';
            expected += c;
        }
        expected += L"\r\n";
        std::wstring log = window_text(controls().log_text);
        if (log.size() < expected.size() + 11)
            return false;
        size_t entry_start = log.size() - expected.size() - 11;
        bool starts_a_line = entry_start == 0 || log.compare(entry_start - 2, 2, L"\r\n") == 0;
        return starts_a_line && has_time_prefix(log.substr(entry_start)) &&
               log.compare(entry_start + 11, expected.size(), expected) == 0;
    }
};

inline std::wstring confirmation_text(const std::wstring& path, const std::wstring& name,
                                      const std::wstring& value_and_label) {
    return L"This will set:\n\n" + path + L"\\" + name + L"\n\nto DWORD value: " + value_and_label +
           L"\n\nContinue?";
}

inline std::wstring file_name_of(const std::wstring& path) {
    size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}
