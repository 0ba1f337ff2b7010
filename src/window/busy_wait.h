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

// Handles the messages sent to this thread's windows and paints them; input
// and posted messages stay queued. For a loop on the window's thread that
// logs as it goes (a line per service of a batch), so the window never
// looks hung between lines.
void answer_and_paint();

// Runs `work` on a thread of its own while this thread (the window's) waits
// as paint_only_waiter does, so that reading every service or splitting a
// large export never freezes the window. Returns when the work has ended and
// rethrows what it threw. The work must not touch the window's own state.
void run_while_painting(HWND window, const std::function<void()>& work);
