// A modal dialog over an owner window: a fixed-size popup whose controls are
// stacked top to bottom inside an even padding, sized to its content, centred
// over the owner, and run in its own message loop until a button or the close
// box ends it.
#pragma once

#include "dialogs/base_window.h"
#include "ui/ui_support.h"

#include <windows.h>

#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <vector>

// Space in pixels at 96 DPI above and below one row of a dialog.
struct RowSpacing {
    int above = 0;
    int below = 0;
};

class ModalDialog : public BaseWindow<ModalDialog> {
  public:
    // Creates the dialog hidden; padding is in pixels at 96 DPI, on every side.
    ModalDialog(HWND owner, const std::wstring& title, int padding);
    ~ModalDialog();

    // "Segoe UI" at the given point size, kept alive as long as the dialog.
    HFONT ui_font(int points, bool underline = false);
    // The system's message font: the default font of labels and buttons.
    HFONT default_font();

    // A left-aligned line of text, as wide as the text.
    HWND add_label(const std::wstring& text, HFONT font, RowSpacing spacing = {});
    // Left-aligned text wrapped at wrap_width (pixels at 96 DPI); "\n" breaks lines.
    HWND add_wrapped_label(const std::wstring& text, HFONT font, int wrap_width,
                           RowSpacing spacing = {});
    // A left-aligned clickable line: underlined blue text with a pointing-hand cursor.
    HWND add_link(const std::wstring& text, std::function<void()> on_click,
                  RowSpacing spacing = {});
    // A row as wide as the content with the buttons at its right end, captions
    // listed from the right; gap (pixels at 96 DPI) separates neighbours.
    // Returned in the order of captions.
    std::vector<HWND> add_buttons_from_right(const std::vector<std::wstring>& captions, int gap,
                                             RowSpacing spacing = {});

    // A single-line text field `width` pixels (at 96 DPI) wide, holding text.
    HWND add_text_field(const std::wstring& text, int width, RowSpacing spacing = {});
    // After run_modal: what the field held when the dialog ended.
    std::wstring text_entered(HWND field) const;

    // A press of `button` ends the dialog only when may_end() holds; it
    // tells the person why not itself (the field and focus stay as they are).
    void end_only_when(HWND button, std::function<bool()> may_end);

    // While the dialog runs, calls tick every period; when it returns true the
    // dialog ends as the close box would end it.
    void every(std::chrono::milliseconds period, std::function<bool()> tick);

    // Shows the dialog centred over its owner with the keyboard focus on
    // `focus` (Return presses default_button when given, else a focused
    // button), blocks the owner and runs until closed. Returns the button that
    // was pressed, or nullptr when the close box or Escape closed the dialog.
    // The window is destroyed on return. An exception thrown by a link's
    // action closes the dialog and is rethrown here.
    HWND run_modal(HWND focus, HWND default_button = nullptr);

  private:
    struct Placed {
        HWND control;
        SIZE size;
    };
    struct Row {
        std::vector<Placed> items; // left to right
        int gap = 0;
        RowSpacing spacing;
        bool at_right_end = false;
    };
    struct Link {
        HWND control;
        std::function<void()> on_click;
    };
    struct WrappedText {
        HWND control;
        int wrap_width; // device pixels
    };

    friend class BaseWindow<ModalDialog>;
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
    // No exception may cross the window procedure: the dialog ends and
    // run_modal hands the exception to its caller.
    void handle_failure() noexcept;
    bool handle_command(WORD code, HWND control);
    bool draw_wrapped_text(const DRAWITEMSTRUCT& item) const;

    int scaled(int pixels_at_96) const { return scale_for_dpi(pixels_at_96, dpi_); }
    HWND create_control(const wchar_t* window_class, const std::wstring& text, DWORD style,
                        HFONT font);
    SIZE measure_text(const std::wstring& text, HFONT font, int wrap_width) const;
    SIZE text_control_size(const std::wstring& text, HFONT font, int wrap_width) const;
    void add_row_of_one(HWND control, SIZE size, RowSpacing spacing);
    SIZE button_size(const std::wstring& caption, HFONT font) const;
    SIZE lay_out_rows();
    void size_and_centre(SIZE client);
    void mark_default_button(HWND button);
    bool is_button(HWND control) const;
    bool may_end_with(HWND button);
    const Link* link_for(HWND control) const;
    void finish(HWND pressed);

    HWND owner_;
    UINT dpi_;
    int padding_;
    std::vector<unique_hfont> fonts_;
    std::vector<Row> rows_;
    std::vector<HWND> buttons_;
    std::vector<Link> links_;
    std::vector<WrappedText> wrapped_texts_;
    std::vector<std::pair<HWND, std::wstring>> text_fields_; // and their texts at the end
    int next_control_id_ = 1000; // clear of IDOK and IDCANCEL, which the dialog keys send
    HWND default_button_ = nullptr;
    HWND focus_on_activation_ = nullptr;
    bool closed_ = false;
    HWND pressed_ = nullptr;
    std::exception_ptr failure_;
    std::chrono::milliseconds tick_period_{0};
    std::function<bool()> tick_;
    std::vector<std::pair<HWND, std::function<bool()>>> end_checks_;
};
