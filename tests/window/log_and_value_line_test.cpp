// The log and the "Current value:" line with the real window: entries land on
// lines of their own at the end whatever the user typed into the log, a long
// value is shown cut on two lines while its tip and "Copy value" give it
// whole, and no value moves the controls of the edit area.
#include "support/editor_fixture.h"

#include "support/dialog_driver.h"
#include "support/registry_fixture.h"
#include "ui/ui_support.h"
#include "window/log_view.h"

#include <commctrl.h>

#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <thread>

namespace {

const std::wstring ELLIPSIS = L"\u2026";

std::wstring long_value(size_t words) {
    std::wstring text;
    for (size_t word = 0; word < words; ++word)
        text += L"word" + std::to_wstring(word) + L" ";
    text += L"end";
    return text;
}

void put_on_clipboard(const std::wstring& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

std::wstring tip_text(HWND tip, HWND owner, HWND tool) {
    std::wstring buffer(VALUE_TIP_MAX_CHARS + 16, L'\0');
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.hwnd = owner;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    info.lpszText = buffer.data();
    SendMessageW(tip, TTM_GETTEXTW, buffer.size(), reinterpret_cast<LPARAM>(&info));
    return buffer.c_str();
}

// Chooses the first item of the next popup menu from the keyboard, from a
// thread of its own while the window sits in the menu's loop.
class MenuChooser {
  public:
    MenuChooser()
        : thread_([this] {
              auto deadline = std::chrono::steady_clock::now() + 5s;
              while (std::chrono::steady_clock::now() < deadline) {
                  if (HWND menu = FindWindowW(L"#32768", nullptr); menu && IsWindowVisible(menu)) {
                      std::this_thread::sleep_for(50ms);
                      PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
                      PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
                      found_ = true;
                      return;
                  }
                  std::this_thread::sleep_for(10ms);
              }
          }) {}
    ~MenuChooser() { wait(); }
    bool wait() {
        if (thread_.joinable())
            thread_.join();
        return found_;
    }

  private:
    std::atomic<bool> found_{false};
    std::thread thread_;
};

} // namespace

class LogAndValueLineTest : public EditorTest {
  protected:
    void read_value(const std::wstring& path, const std::wstring& name) {
        editor().set_path_var(path);
        editor().set_value_name_var(name);
        press(controls().read_button);
    }

    std::map<HWND, std::array<LONG, 4>> edit_area_rectangles() {
        const MainWindowControls& c = controls();
        std::map<HWND, std::array<LONG, 4>> boxes;
        for (HWND control :
             {c.tree, c.edit_frame, c.path_label, c.path_entry, c.read_button, c.value_name_label,
              c.value_name_entry, c.value_data_label, c.value_data_combo, c.backup_check,
              c.apply_button, c.current_value_label, c.current_value_text, c.log_frame,
              c.log_text}) {
            RECT box{};
            GetWindowRect(control, &box);
            boxes[control] = {box.left, box.top, box.right, box.bottom};
        }
        return boxes;
    }

    std::wstring shown_value() { return window_text(controls().current_value_text); }

    TestKey key_ = TestKey::under_current_user(L"LogAndValueLine");
};

TEST_F(LogAndValueLineTest, EntriesStartOnALineOfTheirOwnWhereverTheUserTyped) {
    struct Case {
        const char* name;
        int caret; // where the user clicks before typing; -1: the end
        const wchar_t* typed;
    };
    const Case cases[] = {
        {"typed at the end", -1, L"my note"},
        {"typed in the first line", 3, L"xyz"},
        {"line break typed at the end", -1, L"note\r"},
    };
    open_editor();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        HWND log = controls().log_text;
        SetFocus(log);
        int caret = test.caret < 0 ? GetWindowTextLengthW(log) : test.caret;
        SendMessageW(log, EM_SETSEL, caret, caret);
        for (const wchar_t* c = test.typed; *c; ++c)
            SendMessageW(log, WM_CHAR, *c, 0);
        std::wstring typed_log = window_text(log);
        search_and_wait(L"spooler");

        std::wstring log_text = window_text(log);
        ASSERT_EQ(log_text.compare(0, typed_log.size(), typed_log), 0)
            << "the user's text was changed";
        std::wstring added = log_text.substr(typed_log.size());
        if (!typed_log.ends_with(L"\r\n")) {
            ASSERT_TRUE(added.starts_with(L"\r\n")) << "the entry joined the user's line";
            added.erase(0, 2);
        }
        auto lines = log_lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(strip_time(lines[lines.size() - 2]), L"Searching services registry...");
        EXPECT_EQ(strip_time(lines.back()), L"Found " +
                                                std::to_wstring(scan_services(L"spooler").size()) +
                                                L" matching service entries.");
        EXPECT_EQ(added, lines[lines.size() - 2] + L"\r\n" + lines.back() + L"\r\n");
    }
}

TEST_F(LogAndValueLineTest, LongValueShowsCutWhileTipAndCopyGiveItWhole) {
    // Wine's tip hands out at most 1,023 characters of its text: this value
    // fits there but not on the line.
    const std::wstring value = long_value(80);
    key_.set_text(L"Long", value);
    open_editor();
    read_value(key_.path(), L"Long");
    const std::wstring whole = value + L" (Registry type 1)";
    ASSERT_EQ(editor().current_value_var(), whole);

    std::wstring shown = shown_value();
    ASSERT_TRUE(shown.ends_with(ELLIPSIS)) << "shown: " << testing::PrintToString(shown);
    size_t line_break = shown.find(L"\r\n");
    ASSERT_NE(line_break, std::wstring::npos) << "the line uses one line only";
    EXPECT_EQ(shown.find(L"\r\n", line_break + 2), std::wstring::npos) << "more than two lines";
    std::wstring joined = shown.substr(0, line_break) + L" " +
                          shown.substr(line_break + 2, shown.size() - line_break - 3);
    EXPECT_TRUE(whole.starts_with(joined)) << "shown: " << testing::PrintToString(shown);
    EXPECT_LT(joined.size() + 20, whole.size());

    HWND label = controls().current_value_text;
    EXPECT_EQ(tip_text(editor().current_value_line().tip(), editor().window(), label), whole);

    put_on_clipboard(L"before");
    MenuChooser chooser;
    SendMessageW(label, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    SendMessageW(label, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    ASSERT_TRUE(chooser.wait()) << "no context menu opened";
    EXPECT_EQ(clipboard_text(), whole);

    // The log keeps an entry short, cut with an ellipsis; copying still gives the whole value.
    const std::wstring longer = long_value(400);
    key_.set_text(L"Longer", longer);
    read_value(key_.path(), L"Longer");
    std::wstring entry = strip_time(log_lines().back());
    std::wstring full_entry = L"Read " + key_.path() + L"\\Longer: " + longer;
    EXPECT_TRUE(entry == full_entry.substr(0, LOG_ENTRY_MAX_CHARS) + ELLIPSIS);
    MenuChooser second_chooser;
    SendMessageW(label, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    SendMessageW(label, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    ASSERT_TRUE(second_chooser.wait()) << "no context menu opened";
    EXPECT_TRUE(clipboard_text() == longer + L" (Registry type 1)");
}

TEST_F(LogAndValueLineTest, EditAreaKeepsItsPlaceForAnyValue) {
    std::wstring many_lines;
    for (int line = 0; line < 3000; ++line)
        many_lines += L"line " + std::to_wstring(line) + L"\n";
    key_.set_text(L"Lines", many_lines);
    key_.set_dword(L"Start", 3);
    open_editor();
    read_value(key_.path(), L"Start");
    const auto before = edit_area_rectangles();
    EXPECT_EQ(shown_value(), L"3 - Manual (REG_DWORD)");

    read_value(L"SYSTEM\\Services", L"Start"); // invalid path: a message of two lines
    EXPECT_EQ(edit_area_rectangles(), before);
    EXPECT_EQ(shown_value().find(L"\r\n", shown_value().find(L"\r\n") + 1), std::wstring::npos);

    read_value(key_.path(), L"Lines");
    EXPECT_EQ(edit_area_rectangles(), before);
    EXPECT_EQ(shown_value(), L"line 0\r\nline 1" + ELLIPSIS);
    EXPECT_TRUE(editor().current_value_var() == many_lines + L" (Registry type 1)");

    read_value(key_.path(), L"Start");
    EXPECT_EQ(edit_area_rectangles(), before);
    EXPECT_EQ(shown_value(), L"3 - Manual (REG_DWORD)");
}
