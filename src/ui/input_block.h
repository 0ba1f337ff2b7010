// The one guard that keeps a window from taking input for a while: a wait, a
// modal dialog over its owner, the runner's boxes over a list window.
#pragma once

#include "handles/unique_resource.h"

#include <windows.h>

namespace input_block_detail {
// The disabled window, and the control whose focus comes back with the input.
struct blocked_window {
    HWND window = nullptr;
    HWND focus = nullptr;
    bool operator==(const blocked_window&) const = default;
};
inline blocked_window none() noexcept {
    return {};
}
void give_input_back(blocked_window blocked) noexcept;
} // namespace input_block_detail

using unique_input_block =
    unique_resource<input_block_detail::blocked_window, input_block_detail::give_input_back,
                    input_block_detail::none>;

// Disables window (EnableWindow) until the guard ends, then enables it again.
// A window that was already disabled is left as it is, and stays disabled at
// the end: nested blocks leave the outer block's window disabled (Microsoft
// Learn, "EnableWindow function": its result says whether it was disabled).
[[nodiscard]] unique_input_block block_input(HWND window) noexcept;
// As block_input, and the focus, when it was on the window or one of its
// controls, goes back there once the window is enabled again.
[[nodiscard]] unique_input_block block_input_keeping_focus(HWND window) noexcept;
