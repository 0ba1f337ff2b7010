#include "dialog_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

const wchar_t OWNER_CLASS[] = L"DorvanelDialogTestOwner";

ATOM register_owner_class() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = OWNER_CLASS;
    return RegisterClassExW(&window_class);
}

std::wstring class_of(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::wstring text_of(HWND window) {
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return text;
}

BOOL CALLBACK collect(HWND child, LPARAM children) {
    reinterpret_cast<std::vector<HWND>*>(children)->push_back(child);
    return TRUE;
}

DialogSnapshot describe(HWND dialog) {
    DialogSnapshot snapshot;
    snapshot.found = true;
    snapshot.window = dialog;
    snapshot.owner = GetWindow(dialog, GW_OWNER);
    GetWindowRect(dialog, &snapshot.window_rect);
    GetClientRect(dialog, &snapshot.client);
    ClientToScreen(dialog, &snapshot.client_origin);
    snapshot.dpi = GetDpiForWindow(dialog);
    snapshot.owner_was_disabled = snapshot.owner && !IsWindowEnabled(snapshot.owner);
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info))
        snapshot.focused = info.hwndFocus;
    std::vector<HWND> children;
    EnumChildWindows(dialog, collect, reinterpret_cast<LPARAM>(&children));
    for (HWND window : children) {
        ChildControl child;
        child.window = window;
        child.class_name = class_of(window);
        child.text = text_of(window);
        GetWindowRect(window, &child.rect);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&child.rect), 2);
        auto font = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
        if (font)
            GetObjectW(font, sizeof(child.font), &child.font);
        child.style = GetWindowLongW(window, GWL_STYLE);
        snapshot.children.push_back(child);
    }
    return snapshot;
}

struct DialogBoxSearch {
    HWND found = nullptr;
};

// Class name and visibility are read without sending the window a message.
BOOL CALLBACK find_dialog_box(HWND window, LPARAM data) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(window) &&
        class_of(window) == L"#32770") {
        reinterpret_cast<DialogBoxSearch*>(data)->found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

TestOwnerWindow::TestOwnerWindow(RECT placement) {
    static const ATOM owner_class = register_owner_class();
    (void)owner_class;
    window_ = CreateWindowExW(0, OWNER_CLASS, L"Dialog test owner", WS_OVERLAPPEDWINDOW,
                              placement.left, placement.top, placement.right - placement.left,
                              placement.bottom - placement.top, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(window_, nullptr);
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    pump_messages_for(50ms);
}

TestOwnerWindow::~TestOwnerWindow() {
    if (window_)
        DestroyWindow(window_);
}

RECT TestOwnerWindow::rect() const {
    RECT rect{};
    GetWindowRect(window_, &rect);
    return rect;
}

void TestOwnerWindow::move_to(int x, int y) {
    SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    pump_messages_for(50ms);
}

POINT centre_position(const RECT& owner, int width, int height) {
    // Positive sizes here, so integer division rounds down.
    return POINT{owner.left + (owner.right - owner.left) / 2 - width / 2,
                 owner.top + (owner.bottom - owner.top) / 2 - height / 2};
}

const ChildControl* DialogSnapshot::child(const std::wstring& text) const {
    for (const ChildControl& each : children)
        if (each.text == text)
            return &each;
    return nullptr;
}

std::vector<const ChildControl*> DialogSnapshot::of_class(const std::wstring& class_name) const {
    std::vector<const ChildControl*> found;
    for (const ChildControl& each : children)
        if (_wcsicmp(each.class_name.c_str(), class_name.c_str()) == 0)
            found.push_back(&each);
    return found;
}

DialogInspector::DialogInspector(std::wstring title, std::function<void(HWND)> act,
                                 std::wstring screenshot_file) {
    snapshot_ = std::async(std::launch::async, [title, act, screenshot_file] {
        HWND dialog = wait_for_window(title);
        if (!dialog)
            return DialogSnapshot{};
        std::this_thread::sleep_for(150ms); // let it finish placing, focusing and painting
        DialogSnapshot snapshot = describe(dialog);
        if (!screenshot_file.empty()) {
            snapshot.screenshot = capture_screen(snapshot.window_rect);
            save_bitmap(snapshot.screenshot, screenshot_file);
        }
        act(dialog);
        if (!wait_until_gone(dialog, 3s)) {
            snapshot.stayed_open = true;
            PostMessageW(dialog, WM_CLOSE, 0, 0); // do not leave the test thread stuck
        }
        return snapshot;
    });
}

DialogInspector::~DialogInspector() {
    if (snapshot_.valid())
        snapshot_.wait();
}

DialogSnapshot DialogInspector::result() {
    return snapshot_.get();
}

DialogAbsenceWatch::DialogAbsenceWatch(std::chrono::milliseconds duration) {
    appeared_ = std::async(std::launch::async, [duration] {
        auto deadline = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < deadline) {
            DialogBoxSearch search;
            EnumWindows(find_dialog_box, reinterpret_cast<LPARAM>(&search));
            if (search.found) {
                PostMessageW(search.found, WM_COMMAND, IDOK, 0); // do not leave the test stuck
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    });
}

DialogAbsenceWatch::~DialogAbsenceWatch() {
    if (appeared_.valid())
        appeared_.wait();
}

bool DialogAbsenceWatch::dialog_appeared() {
    return appeared_.get();
}

SIZE text_extent(const std::wstring& text, const LOGFONTW& description, int wrap_width) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontIndirectW(&description);
    HGDIOBJ previous = SelectObject(dc, font);
    RECT bounds{0, 0, wrap_width, 0};
    UINT format =
        DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (wrap_width > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    DrawTextW(dc, text.c_str(), -1, &bounds, format);
    SelectObject(dc, previous);
    DeleteObject(font);
    DeleteDC(dc);
    return SIZE{bounds.right, bounds.bottom};
}

HWND wait_for_window(const std::wstring& title, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (HWND window = find_process_window(title))
            return window;
        std::this_thread::sleep_for(20ms);
    }
    return nullptr;
}

bool wait_until_gone(HWND window, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (IsWindow(window)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

void press_button(HWND dialog, const std::wstring& caption) {
    HWND button = find_child_button(dialog, caption);
    ASSERT_NE(button, nullptr) << "no button " << testing::PrintToString(caption);
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

void press_key(HWND dialog, WPARAM key) {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
    HWND target = info.hwndFocus ? info.hwndFocus : dialog;
    UINT scan = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
    PostMessageW(target, WM_KEYDOWN, key, 1 | (static_cast<LPARAM>(scan) << 16));
    PostMessageW(target, WM_KEYUP, key, 1 | (static_cast<LPARAM>(scan) << 16) | (3LL << 30));
    std::this_thread::sleep_for(50ms); // the focus may move before the next key
}

void click_control(HWND control) {
    RECT client{};
    GetClientRect(control, &client);
    LPARAM middle = MAKELPARAM(client.right / 2, client.bottom / 2);
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, middle);
    PostMessageW(control, WM_LBUTTONUP, 0, middle);
}
