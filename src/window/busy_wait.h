// Waiting for a child process from the UI thread: the window keeps painting
// (no "not responding" ghost) and answers messages sent to it, but takes no
// input until the wait is over.
#pragma once

#include "system/child_process.h"

#include <windows.h>

#include <functional>

// A waiter for the registry core's process runner. While it waits, `window`
// is disabled, input for the thread is dropped, paint messages and sent
// messages are handled, and posted messages stay queued for later.
ProcessWaiter paint_only_waiter(HWND window);

// Handles the messages sent to this thread's windows and paints them; posted
// messages stay queued. For a loop on the window's thread that logs as it
// goes (a line per service of a batch), so the window never looks hung
// between lines. Input for a disabled window (one behind a batch's progress)
// is dropped, input for a window that takes input while busy is handled,
// and any other input stays queued in its order.
void answer_and_paint();

// Marks a window (a progress panel with its Cancel button) whose input is
// handled during every wait, where all other input is dropped.
void take_input_while_busy(HWND window);

// Removes every input message queued for this thread: keys and clicks made
// during a wait do nothing afterwards. Those for a window that takes input
// while busy are handled (Escape and Return as a dialog takes them).
void drop_input_while_busy();

// Runs `work` on a thread of its own while this thread (the window's) waits
// as paint_only_waiter does, so that reading every service or splitting a
// large export never freezes the window. Returns when the work has ended and
// rethrows what it threw. The work must not touch the window's own state.
void run_while_painting(HWND window, const std::function<void()>& work);
