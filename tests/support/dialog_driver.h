// Drives real windows from a test: pumps messages, and answers modal dialogs
// (message boxes and the program's own dialogs) from a watcher thread, the way
// a person would, while the code under test sits in its modal loop.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// Dispatches this thread's messages until done() holds or the timeout passes.
// Returns done()'s last answer.
bool pump_messages_until(const std::function<bool()>& done,
                         std::chrono::milliseconds timeout = 10s);
// Dispatches this thread's messages for the given time.
void pump_messages_for(std::chrono::milliseconds duration);

struct SeenDialog {
    bool found = false;
    HWND window = nullptr;
    HWND owner = nullptr;
    std::wstring title;
    std::wstring text;                 // the static texts of the dialog, joined by "\n"
    std::vector<std::wstring> buttons; // button captions in creation order
    RECT rect{};
    bool owner_was_disabled = false; // modal: the owner takes no input meanwhile
    HWND focused = nullptr;          // the control with the keyboard focus
    std::wstring focused_text;
    // A message box's icon: "error", "warning", "question", "information", or empty.
    std::wstring icon;
    std::chrono::steady_clock::time_point seen_at; // when the watcher found it
};

// Waits on its own thread for a visible top-level window of this process titled
// `title`, records what it shows, then acts on it: presses the button whose
// caption is `button` (message-box captions such as "&Yes" match "Yes"), with
// RETURN_KEY presses Return in the focused control, or, with button empty,
// closes it through its title bar (WM_CLOSE).
inline const std::wstring RETURN_KEY = L"\r";
class DialogAnswerer {
  public:
    // The default wait is long enough for a box that follows a reg.exe run on
    // a loaded machine; a test that expects no box passes a short one.
    DialogAnswerer(std::wstring title, std::wstring button,
                   std::chrono::milliseconds timeout = 30s);
    // The same, typing `text` into the dialog's first text field before
    // pressing the button.
    DialogAnswerer(std::wstring title, std::wstring button, std::wstring text,
                   std::chrono::milliseconds timeout = 30s);
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    // Waits for the watcher to finish and returns what it saw (found is false
    // when no such dialog appeared in time).
    SeenDialog result();

  private:
    std::future<SeenDialog> seen_;
};

struct SeenMenu {
    bool found = false;
    std::vector<std::wstring> items; // texts as shown, access keys without "&", "" for separators
    std::vector<bool> enabled;
};

// Waits on its own thread for a popup menu of this process, records its items,
// then types `keys` into it one by one (access keys; "\x1B" is Escape), as a
// person choosing an entry and then one of its submenu's would.
class MenuAnswerer {
  public:
    explicit MenuAnswerer(std::wstring keys, std::chrono::milliseconds timeout = 30s);
    ~MenuAnswerer();
    MenuAnswerer(const MenuAnswerer&) = delete;
    MenuAnswerer& operator=(const MenuAnswerer&) = delete;
    SeenMenu result();

  private:
    std::future<SeenMenu> seen_;
};

// Keeps a test from hanging on a message box nobody answers: a box that none
// of the test's watchers claims would hold the test thread in its modal loop
// for ever. While it lives, any message box of this process that stays
// visible for `patience` is answered with No, Cancel or OK (the first it has)
// and recorded; unanswered() returns those boxes after stopping the watch.
class UnansweredBoxCloser {
  public:
    explicit UnansweredBoxCloser(std::chrono::milliseconds patience = 15s);
    ~UnansweredBoxCloser();
    UnansweredBoxCloser(const UnansweredBoxCloser&) = delete;
    UnansweredBoxCloser& operator=(const UnansweredBoxCloser&) = delete;
    std::vector<SeenDialog> unanswered();

  private:
    std::promise<void> stop_;
    std::future<std::vector<SeenDialog>> closed_;
};

// A visible top-level window of this process with that title, if any.
HWND find_process_window(const std::wstring& title);
// The child button whose caption (without "&") equals text.
HWND find_child_button(HWND parent, const std::wstring& text);
// Captions of every static text child, in creation order.
std::vector<std::wstring> static_texts(HWND dialog);
