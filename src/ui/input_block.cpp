#include "ui/input_block.h"

namespace input_block_detail {

void give_input_back(blocked_window blocked) noexcept {
    EnableWindow(blocked.window, TRUE);
    const HWND focus = blocked.focus;
    if (focus && IsWindow(focus) && (focus == blocked.window || IsChild(blocked.window, focus)))
        SetFocus(focus);
}

} // namespace input_block_detail

namespace {

unique_input_block block(HWND window, HWND focus) noexcept {
    // EnableWindow answers nonzero when the window was disabled already.
    if (!window || EnableWindow(window, FALSE))
        return {};
    return unique_input_block({window, focus});
}

} // namespace

unique_input_block block_input(HWND window) noexcept {
    return block(window, nullptr);
}

unique_input_block block_input_keeping_focus(HWND window) noexcept {
    return block(window, GetFocus());
}
