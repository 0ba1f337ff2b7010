// Handles Windows ending the session while a command writes: held back with a reason.
#include "window/session_end_block.h"

#include "text/counted_noun.h"

// Microsoft Learn, "Shutdown Changes for Windows Vista": a window that must
// not be cut off gives a reason with ShutdownBlockReasonCreate, which the
// system shows while it waits; it also answers WM_QUERYENDSESSION (see the
// main window). Microsoft Learn, "ShutdownBlockReasonCreate function": only
// the thread that made the window may call it, and the reason should be
// short; "ShutdownBlockReasonDestroy function" ends the block.

std::wstring session_end_reason(const BatchProgress& progress) {
    const std::wstring counts =
        grouped_number(progress.done) + L" of " + grouped_number(progress.total);
    return progress.step == BatchStep::backing_up ? L"Backing up keys: " + counts
                                                  : L"Writing start types: " + counts;
}

SessionEndBlock::SessionEndBlock(HWND window) : window_(window) {
    set(L"Writing registry changes");
}

SessionEndBlock::~SessionEndBlock() {
    ShutdownBlockReasonDestroy(window_);
}

void SessionEndBlock::tell(const BatchProgress& progress) {
    set(session_end_reason(progress));
}

void SessionEndBlock::set(std::wstring reason) {
    if (reason == reason_)
        return;
    reason_ = std::move(reason);
    // Without a reason shown the system still asks WM_QUERYENDSESSION.
    ShutdownBlockReasonCreate(window_, reason_.c_str());
}
