// A resizable window owned by the main window: labelled lists stacked top to
// bottom over a row of buttons, sized from its font and DPI, keyboard driven
// as a dialog is (Tab, access keys, Enter, Escape). Modal while it runs: the
// owner takes no input, so a change run from here goes through the owner's
// one runner with nothing else running.
#pragma once

#include "ui/input_block.h"
#include "dialogs/base_window.h"
#include "ui/ui_support.h"

#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

struct ListColumn {
    std::wstring heading;
    int width_at_96;
    // Widens to its longest text (rows shown with show_rows), at any DPI, so
    // that a long file name is never cut; the list scrolls sideways instead.
    bool fits_text = false;
};

struct ListWindowHandlers {
    // A button or IDOK (Enter) / IDCANCEL (Escape, close box: closes unless handled).
    std::function<void(int id)> command;
    // A notification from one of the lists.
    std::function<void(const NMHDR& header, LPARAM lparam)> notify;
    // Any message of WM_APP and above, posted by the window's owner of this frame.
    std::function<void(UINT message, WPARAM wparam, LPARAM lparam)> app_message;
};

class ListWindow : public BaseWindow<ListWindow> {
  public:
    // Creates the window hidden; sizes are pixels at 96 DPI.
    ListWindow(HWND owner, const std::wstring& title, SIZE start_size, SIZE minimum_size,
               ListWindowHandlers handlers);
    ~ListWindow();

    // Controls in Tab order, top to bottom. A list takes a share (weight) of
    // the height left over by labels and buttons.
    HWND add_label(const std::wstring& text);
    HWND add_list(const std::vector<ListColumn>& columns, DWORD extra_style, DWORD extended_style,
                  int weight);
    // Buttons form one row at the bottom, left to right in the order added.
    HWND add_button(const std::wstring& caption, int id);

    // Shown centred over the owner with the focus on `focus`; not modal.
    void show(HWND focus);
    // Shows, blocks the owner and runs until closed. A handler's exception
    // closes the window and is thrown from here.
    void run_modal(HWND focus);
    // Ends run_modal (also when asked from a message sent by another thread).
    void close() noexcept {
        closed_ = true;
        PostMessageW(window_, WM_NULL, 0, 0);
    }
    bool closed() const noexcept { return closed_; }

    // Enables or greys a control; one that had the keyboard focus hands it to
    // the first list first, so that the focus never stays on a greyed control.
    void enable(HWND control, bool enabled);

    // While it lives the window takes no input (a run of the owner's runner,
    // whose boxes belong to the owner); when it ends, the window comes back to
    // the front with the keyboard focus on a control that can take it.
    [[nodiscard]] auto pause_input() {
        remember_focus();
        return scope_exit([this, blocked = block_input(window_)]() mutable {
            blocked.reset();
            take_input_back();
        });
    }

    // The rows of a list: set the whole content, read the selected/checked rows.
    // A list with check boxes gets each row's tick (ticks: one per row); the
    // window answers between every few hundred rows.
    static void set_rows(HWND list, const std::vector<std::vector<std::wstring>>& rows,
                         const std::vector<bool>* ticks = nullptr);
    // set_rows, then the columns that fit their text widen to it.
    void show_rows(HWND list, const std::vector<std::vector<std::wstring>>& rows);
    static std::vector<size_t> selected_rows(HWND list);
    static std::vector<size_t> checked_rows(HWND list);

  private:
    enum class Kind { label, list, button };
    struct Item {
        Kind kind;
        HWND control;
        int weight = 0;
        std::vector<ListColumn> columns;
        // Of a column that fits its text: its longest texts shown, by length.
        std::vector<std::vector<std::wstring>> longest;
    };
    void fit_columns(const Item& item) const;

    friend class BaseWindow<ListWindow>;
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
    // No exception may cross the window procedure: the window closes and
    // run_modal hands the exception to its caller.
    void handle_failure() noexcept;
    HWND create_control(const wchar_t* window_class, const std::wstring& text, DWORD style,
                        DWORD ex_style = 0);
    void layout();
    void apply_dpi(UINT dpi);
    int scaled(int pixels_at_96) const { return scale_for_dpi(pixels_at_96, dpi_); }
    bool can_take_focus(HWND control) const;
    void remember_focus();
    bool restore_focus();
    void focus_home();
    void take_input_back();

    HWND owner_;
    ListWindowHandlers handlers_;
    SIZE start_size_;
    SIZE minimum_size_;
    UINT dpi_ = 96;
    unique_hfont font_;
    std::vector<Item> items_;
    int next_id_ = 2000;
    bool closed_ = false;
    HWND home_focus_ = nullptr;  // the control shown with the focus
    HWND last_focus_ = nullptr;  // the control that had it when the window was left
    std::exception_ptr failure_; // a handler's, kept from crossing the window procedure
};
