// A list window's handler that fails: the exception never crosses the window
// procedure into the system's code; the window closes and run_modal throws it
// to its caller, which shows it.
#include "registry_data/errors.h"
#include "window/list_window.h"

#include <gtest/gtest.h>

namespace {

constexpr int FAILING_BUTTON = 100;

TEST(ListWindow, HandlerFailureClosesTheWindowAndIsThrownFromRunModal) {
    int calls = 0;
    ListWindowHandlers handlers;
    handlers.command = [&calls](int id) {
        ++calls;
        if (id == FAILING_BUTTON)
            throw AppError(L"The handler failed.");
    };
    ListWindow window(nullptr, L"List window test", SIZE{320, 200}, SIZE{200, 120}, handlers);
    const HWND button = window.add_button(L"Fail", FAILING_BUTTON);
    PostMessageW(window.window(), WM_COMMAND, MAKEWPARAM(FAILING_BUTTON, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
    try {
        window.run_modal(button);
        ADD_FAILURE() << "run_modal returned without the handler's exception";
    } catch (const AppError& error) {
        EXPECT_EQ(error.message(), L"The handler failed.");
    }
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(window.closed());
    EXPECT_FALSE(IsWindowVisible(window.window()));
}

} // namespace
