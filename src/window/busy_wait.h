// Waiting for a child process from the UI thread: the window keeps painting
// (no "not responding" ghost) and answers messages sent to it, but takes no
// input until the wait is over.
#pragma once

#include "registry/child_process.h"

#include <windows.h>

// A waiter for the registry core's process runner. While it waits, `window`
// is disabled, input for the thread is dropped, paint messages and sent
// messages are handled, and posted messages stay queued for later.
ProcessWaiter paint_only_waiter(HWND window);
