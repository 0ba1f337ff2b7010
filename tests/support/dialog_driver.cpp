#include "support/dialog_driver.h"

#include "ui/ui_support.h"

namespace {

std::wstring without_ampersands(std::wstring text) {
    std::wstring out;
    for (wchar_t c : text)
        if (c != L'&')
            out += c;
    return out;
}

std::wstring class_name(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

struct ChildSearch {
    std::vector<HWND> children;
};

BOOL CALLBACK collect_child(HWND child, LPARAM data) {
    reinterpret_cast<ChildSearch*>(data)->children.push_back(child);
    return TRUE;
}

std::vector<HWND> direct_children(HWND parent) {
    ChildSearch search;
    EnumChildWindows(parent, collect_child, reinterpret_cast<LPARAM>(&search));
    return search.children;
}

bool is_button(HWND window) {
    if (_wcsicmp(class_name(window).c_str(), L"Button") != 0)
        return false;
    LONG style = GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK;
    return style == BS_PUSHBUTTON || style == BS_DEFPUSHBUTTON;
}

struct TitleSearch {
    std::wstring title;
    HWND found = nullptr;
};

// Reads a title without sending WM_GETTEXT, so the watcher never waits on a
// test thread that is itself waiting for the watcher.
std::wstring title_without_messages(HWND window) {
    wchar_t title[512] = {};
    InternalGetWindowText(window, title, 512);
    return title;
}

BOOL CALLBACK match_title(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<TitleSearch*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(window) &&
        title_without_messages(window) == search->title) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Message boxes show the system's shared icons; compare handles with them.
std::wstring icon_kind(HWND dialog) {
    for (HWND child : direct_children(dialog)) {
        if (_wcsicmp(class_name(child).c_str(), L"Static") != 0 ||
            (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
            continue;
        auto icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
        const std::pair<LPCWSTR, const wchar_t*> kinds[] = {{IDI_HAND, L"error"},
                                                            {IDI_EXCLAMATION, L"warning"},
                                                            {IDI_QUESTION, L"question"},
                                                            {IDI_ASTERISK, L"information"}};
        for (const auto& [resource, name] : kinds)
            if (icon && icon == LoadIconW(nullptr, resource))
                return name;
        return L"other";
    }
    return L"";
}

SeenDialog describe(HWND dialog) {
    SeenDialog seen;
    seen.found = true;
    seen.window = dialog;
    seen.owner = GetWindow(dialog, GW_OWNER);
    seen.title = window_text(dialog);
    std::wstring joined;
    for (const auto& text : static_texts(dialog)) {
        if (text.empty())
            continue;
        if (!joined.empty())
            joined += L"\n";
        joined += text;
    }
    seen.text = joined;
    for (HWND child : direct_children(dialog))
        if (is_button(child))
            seen.buttons.push_back(without_ampersands(window_text(child)));
    GetWindowRect(dialog, &seen.rect);
    seen.icon = icon_kind(dialog);
    seen.owner_was_disabled = seen.owner && !IsWindowEnabled(seen.owner);
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) && info.hwndFocus) {
        seen.focused = info.hwndFocus;
        seen.focused_text = without_ampersands(window_text(info.hwndFocus));
    }
    return seen;
}

} // namespace

bool pump_messages_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (!done())
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

void pump_messages_for(std::chrono::milliseconds duration) {
    auto deadline = std::chrono::steady_clock::now() + duration;
    // At least one pass over the queue: on a loaded machine the time may be up
    // before the first look, and what the caller just posted (a click) must
    // still be handled before the caller goes on.
    bool looked = false;
    pump_messages_until(
        [&] {
            if (!looked) {
                looked = true;
                return false;
            }
            return std::chrono::steady_clock::now() >= deadline;
        },
        duration + 1s);
}

HWND find_process_window(const std::wstring& title) {
    TitleSearch search{title};
    EnumWindows(match_title, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND find_child_button(HWND parent, const std::wstring& text) {
    for (HWND child : direct_children(parent))
        if (is_button(child) && without_ampersands(window_text(child)) == text)
            return child;
    return nullptr;
}

std::vector<std::wstring> static_texts(HWND dialog) {
    std::vector<std::wstring> texts;
    for (HWND child : direct_children(dialog))
        if (_wcsicmp(class_name(child).c_str(), L"Static") == 0)
            texts.push_back(window_text(child));
    return texts;
}

namespace {

struct WindowSearch {
    std::function<bool(HWND)> matches;
    HWND found = nullptr;
};

BOOL CALLBACK match_window(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(window) && search->matches(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The topmost visible top-level window of this process that matches.
HWND find_top_window_where(std::function<bool(HWND)> matches) {
    WindowSearch search{std::move(matches)};
    EnumWindows(match_window, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The topmost popup menu: the newest submenu.
HWND find_popup_menu() {
    return find_top_window_where([](HWND window) { return class_name(window) == L"#32768"; });
}

SeenMenu describe_menu(HWND window) {
    SeenMenu seen;
    auto menu = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
    seen.found = menu != nullptr;
    for (int index = 0; menu && index < GetMenuItemCount(menu); ++index) {
        wchar_t text[128] = {};
        GetMenuStringW(menu, static_cast<UINT>(index), text, 128, MF_BYPOSITION);
        seen.items.push_back(without_ampersands(text));
        seen.enabled.push_back(!(GetMenuState(menu, static_cast<UINT>(index), MF_BYPOSITION) &
                                 (MF_GRAYED | MF_DISABLED)));
    }
    return seen;
}

} // namespace

MenuAnswerer::MenuAnswerer(std::wstring keys, std::chrono::milliseconds timeout) {
    seen_ = std::async(std::launch::async, [keys, timeout] {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        HWND menu = nullptr;
        while (!(menu = find_popup_menu())) {
            if (std::chrono::steady_clock::now() >= deadline)
                return SeenMenu{};
            std::this_thread::sleep_for(20ms);
        }
        std::this_thread::sleep_for(100ms);
        SeenMenu seen = describe_menu(menu);
        for (wchar_t key : keys) {
            HWND target = find_popup_menu();
            if (!target)
                break;
            if (key == L'\x1B')
                PostMessageW(target, WM_KEYDOWN, VK_ESCAPE, 0);
            else
                PostMessageW(target, WM_CHAR, key, 0);
            std::this_thread::sleep_for(150ms);
        }
        return seen;
    });
}

MenuAnswerer::~MenuAnswerer() {
    if (seen_.valid())
        seen_.wait();
}

SeenMenu MenuAnswerer::result() {
    return seen_.get();
}

DialogAnswerer::DialogAnswerer(std::wstring title, std::wstring button,
                               std::chrono::milliseconds timeout)
    : DialogAnswerer(std::move(title), std::move(button), std::wstring(), timeout) {}

DialogAnswerer::DialogAnswerer(std::wstring title, std::wstring button, std::wstring text,
                               std::chrono::milliseconds timeout) {
    seen_ = std::async(std::launch::async, [title, button, text, timeout] {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        HWND dialog = nullptr;
        while (!(dialog = find_process_window(title))) {
            if (std::chrono::steady_clock::now() >= deadline)
                return SeenDialog{};
            std::this_thread::sleep_for(20ms);
        }
        auto seen_at = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(100ms); // let it finish placing and focusing itself
        SeenDialog seen = describe(dialog);
        seen.seen_at = seen_at;
        if (!text.empty())
            for (HWND child : direct_children(dialog))
                if (_wcsicmp(class_name(child).c_str(), L"Edit") == 0) {
                    // Sent: the dialog's thread sits in its modal loop and takes it.
                    SendMessageW(child, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
                    break;
                }
        if (button.empty()) {
            PostMessageW(dialog, WM_CLOSE, 0, 0);
        } else if (button == RETURN_KEY && seen.focused) {
            PostMessageW(seen.focused, WM_KEYDOWN, VK_RETURN, 0x001C0001);
            PostMessageW(seen.focused, WM_KEYUP, VK_RETURN, 0xC01C0001);
        } else if (HWND target = find_child_button(dialog, button)) {
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(target), BN_CLICKED),
                         reinterpret_cast<LPARAM>(target));
        } else {
            seen.found = false; // no such button: report it rather than hang
            PostMessageW(dialog, WM_CLOSE, 0, 0);
        }
        return seen;
    });
}

DialogAnswerer::~DialogAnswerer() {
    if (seen_.valid())
        seen_.wait();
}

SeenDialog DialogAnswerer::result() {
    return seen_.get();
}

namespace {

// A message box is a dialog whose text is the static control 0xFFFF.
HWND find_message_box() {
    return find_top_window_where([](HWND window) {
        return class_name(window) == L"#32770" && GetDlgItem(window, 0xFFFF) != nullptr;
    });
}

void answer_with_the_safest_button(HWND box) {
    for (const wchar_t* caption : {L"No", L"Cancel", L"OK"})
        if (HWND button = find_child_button(box, caption)) {
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                         reinterpret_cast<LPARAM>(button));
            return;
        }
    PostMessageW(box, WM_CLOSE, 0, 0);
}

} // namespace

UnansweredBoxCloser::UnansweredBoxCloser(std::chrono::milliseconds patience) {
    closed_ = std::async(std::launch::async, [patience, stop = stop_.get_future()] {
        std::vector<SeenDialog> closed;
        HWND watched = nullptr;
        auto watched_since = std::chrono::steady_clock::now();
        while (stop.wait_for(100ms) != std::future_status::ready) {
            HWND box = find_message_box();
            if (box != watched) {
                watched = box;
                watched_since = std::chrono::steady_clock::now();
                continue;
            }
            if (box && std::chrono::steady_clock::now() - watched_since >= patience) {
                closed.push_back(describe(box));
                answer_with_the_safest_button(box);
                watched = nullptr;
            }
        }
        return closed;
    });
}

UnansweredBoxCloser::~UnansweredBoxCloser() {
    if (closed_.valid()) {
        stop_.set_value();
        closed_.wait();
    }
}

std::vector<SeenDialog> UnansweredBoxCloser::unanswered() {
    stop_.set_value();
    return closed_.get();
}
