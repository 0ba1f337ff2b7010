#include "dialog_test_support.h"

#include "dialogs/admin_relaunch.h"
#include "registry_data/errors.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const std::wstring PROMPT_TITLE = L"Administrator Rights Recommended";
const std::wstring HEADING = L"Administrator rights are required for proper use.";
const std::wstring MESSAGE =
    L"This tool edits Windows service registry values under:\n\n"
    L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\n\n"
    L"Without administrator rights, you can search and read values, but applying changes will "
    L"usually fail.";
const std::wstring RESTART = L"Restart as Admin";
const std::wstring CONTINUE = L"Continue Without Admin";

int width_of(const RECT& rect) {
    return rect.right - rect.left;
}
int height_of(const RECT& rect) {
    return rect.bottom - rect.top;
}

int points_of(const LOGFONTW& font, UINT dpi) {
    return MulDiv(-font.lfHeight, 72, static_cast<int>(dpi));
}

LOGFONTW system_message_font() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, 96);
    return metrics.lfMessageFont;
}

int line_height(const LOGFONTW& description) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontIndirectW(&description);
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    DeleteObject(font);
    DeleteDC(dc);
    return metrics.tmHeight;
}

class AdminPromptTest : public testing::Test {
  protected:
    TestOwnerWindow owner{RECT{160, 120, 160 + 900, 120 + 640}};
};

TEST_F(AdminPromptTest, ShowsItsTextsModallyWithFocusOnRestart) {
    DialogAnswerer answer(PROMPT_TITLE, CONTINUE);
    show_admin_prompt(owner.handle());
    SeenDialog seen = answer.result();

    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.text, HEADING + L"\n" + MESSAGE);
    EXPECT_EQ(seen.owner, owner.handle());
    EXPECT_TRUE(seen.owner_was_disabled);
    EXPECT_EQ(seen.focused_text, RESTART);
    EXPECT_EQ(seen.buttons.size(), 2u);
    EXPECT_FALSE(IsWindow(seen.window));
    EXPECT_TRUE(IsWindowEnabled(owner.handle()));
}

TEST_F(AdminPromptTest, EachWayOfClosingGivesItsChoice) {
    struct Case {
        std::wstring button; // empty: the title bar's close box
        AdminPromptChoice expected;
    };
    const Case cases[] = {
        {RESTART, AdminPromptChoice::RestartAsAdmin},
        {CONTINUE, AdminPromptChoice::ContinueWithoutAdmin},
        {L"", AdminPromptChoice::ContinueWithoutAdmin},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(testing::PrintToString(each.button));
        DialogAnswerer answer(PROMPT_TITLE, each.button);
        AdminPromptChoice choice = show_admin_prompt(owner.handle());
        SeenDialog seen = answer.result();
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(choice, each.expected);
        EXPECT_FALSE(IsWindow(seen.window));
        EXPECT_TRUE(IsWindowEnabled(owner.handle()));
    }
}

TEST_F(AdminPromptTest, KeyboardChoosesLikeTheButtons) {
    struct Case {
        std::vector<WPARAM> keys;
        AdminPromptChoice expected;
    };
    const Case cases[] = {
        {{VK_RETURN}, AdminPromptChoice::RestartAsAdmin},
        {{VK_TAB, VK_RETURN}, AdminPromptChoice::ContinueWithoutAdmin},
        {{VK_TAB, VK_TAB, VK_RETURN}, AdminPromptChoice::RestartAsAdmin},
        {{VK_ESCAPE}, AdminPromptChoice::ContinueWithoutAdmin},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(testing::Message() << each.keys.size() << " keys, last " << each.keys.back());
        DialogInspector inspect(PROMPT_TITLE, [&](HWND dialog) {
            for (WPARAM key : each.keys)
                press_key(dialog, key);
        });
        AdminPromptChoice choice = show_admin_prompt(owner.handle());
        DialogSnapshot seen = inspect.result();
        ASSERT_TRUE(seen.found);
        EXPECT_FALSE(seen.stayed_open);
        EXPECT_EQ(choice, each.expected);
    }
}

TEST_F(AdminPromptTest, LaysOutContentInsidePaddingWithButtonsAtTheRightEnd) {
    DialogInspector inspect(
        PROMPT_TITLE, [](HWND dialog) { press_button(dialog, CONTINUE); }, L"admin_prompt.bmp");
    show_admin_prompt(owner.handle());
    DialogSnapshot seen = inspect.result();
    ASSERT_TRUE(seen.found);
    const ChildControl* heading = seen.child(HEADING);
    const ChildControl* message = seen.child(MESSAGE);
    const ChildControl* restart = seen.child(RESTART);
    const ChildControl* proceed = seen.child(CONTINUE);
    ASSERT_TRUE(heading && message && restart && proceed);
    auto px = [&](int pixels) { return MulDiv(pixels, static_cast<int>(seen.dpi), 96); };

    EXPECT_EQ(points_of(heading->font, seen.dpi), 14);
    EXPECT_EQ(message->font.lfHeight, system_message_font().lfHeight);
    EXPECT_STREQ(message->font.lfFaceName, system_message_font().lfFaceName);
    EXPECT_EQ(restart->font.lfHeight, system_message_font().lfHeight);

    // Top to bottom, left-aligned, 22 pixels of padding all round.
    EXPECT_EQ(heading->rect.left, px(22));
    EXPECT_EQ(message->rect.left, px(22));
    EXPECT_EQ(heading->rect.top, px(22));
    EXPECT_EQ(message->rect.top, heading->rect.bottom + px(10));
    EXPECT_EQ(proceed->rect.top, message->rect.bottom + px(18));
    EXPECT_EQ(restart->rect.top, proceed->rect.top);
    EXPECT_EQ(seen.client.bottom - proceed->rect.bottom, px(22));
    EXPECT_EQ(proceed->rect.right, seen.client.right - px(22));
    EXPECT_EQ(restart->rect.right + px(10), proceed->rect.left);
    for (const ChildControl& child : seen.children)
        EXPECT_LE(child.rect.right, seen.client.right - px(22))
            << testing::PrintToString(child.text);
    // The widest part sets the width: nothing is wider than the content area.
    int widest = 0;
    for (const ChildControl& child : seen.children)
        widest = std::max(widest, static_cast<int>(child.rect.right));
    EXPECT_EQ(widest, seen.client.right - px(22));

    // Wrapped at 540 pixels, every line shown, and room right of every line:
    // a static control clips a line that fills it exactly.
    SIZE wrapped = text_extent(MESSAGE, message->font, px(540));
    EXPECT_GT(wrapped.cx, px(400));
    EXPECT_LE(wrapped.cx, px(540));
    EXPECT_EQ(height_of(message->rect), wrapped.cy);
    EXPECT_GE(wrapped.cy, 5 * line_height(message->font)); // line, gap, path, gap, sentence
    EXPECT_GT(width_of(message->rect), wrapped.cx);
    EXPECT_LE(width_of(message->rect), px(540) + px(2));
    EXPECT_GT(width_of(heading->rect), text_extent(HEADING, heading->font).cx);
    EXPECT_EQ(height_of(heading->rect), text_extent(HEADING, heading->font).cy);

    // What the screen shows: dark text where the heading is, plain face colour in the padding.
    const Screenshot& shot = seen.screenshot;
    ASSERT_EQ(shot.width, width_of(seen.window_rect));
    int dx = seen.client_origin.x - seen.window_rect.left;
    int dy = seen.client_origin.y - seen.window_rect.top;
    int dark = 0;
    for (int y = heading->rect.top; y < heading->rect.bottom; ++y)
        for (int x = heading->rect.left; x < heading->rect.right; ++x)
            if (GetRValue(shot.pixel(x + dx, y + dy)) < 100 &&
                GetGValue(shot.pixel(x + dx, y + dy)) < 100)
                ++dark;
    EXPECT_GT(dark, 100);
    EXPECT_EQ(shot.pixel(dx + px(5), dy + px(5)), GetSysColor(COLOR_BTNFACE));
}

TEST_F(AdminPromptTest, IsCentredOverTheOwnerWhereverItIs) {
    const RECT placements[] = {
        {160, 120, 160 + 900, 120 + 640},
        {37, 51, 37 + 1181, 51 + 853},    // odd sizes: halves round down
        {600, 400, 600 + 300, 400 + 200}, // smaller than the dialog
    };
    for (const RECT& placement : placements) {
        TestOwnerWindow placed(placement);
        DialogAnswerer answer(PROMPT_TITLE, L"");
        show_admin_prompt(placed.handle());
        SeenDialog seen = answer.result();
        ASSERT_TRUE(seen.found);
        POINT expected = centre_position(placed.rect(), width_of(seen.rect), height_of(seen.rect));
        EXPECT_EQ(seen.rect.left, expected.x) << placement.left;
        EXPECT_EQ(seen.rect.top, expected.y) << placement.top;
    }
}

class RelaunchTest : public testing::Test {
  protected:
    TestOwnerWindow owner{RECT{200, 150, 200 + 800, 150 + 600}};
};

bool ends_with_ignoring_case(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() &&
           _wcsicmp(text.substr(text.size() - end.size()).c_str(), end.c_str()) == 0;
}

TEST_F(RelaunchTest, OwnExecutablePathIsThisProgramsFullPath) {
    std::wstring path = own_executable_path();
    EXPECT_TRUE(ends_with_ignoring_case(path, L"\\dialogs_tests.exe"))
        << testing::PrintToString(path);
    EXPECT_TRUE(path.size() > 3 && path[1] == L':' && path[2] == L'\\')
        << testing::PrintToString(path);
    DWORD attributes = GetFileAttributesW(path.c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST_F(RelaunchTest, HandsTheOwnProgramToTheShellAndJudgesItsResult) {
    struct Case {
        INT_PTR shell_result;
        bool expected;
    };
    // 32 and below are failures, including the user declining (5, access denied).
    const Case cases[] = {{42, true}, {33, true}, {32, false}, {5, false}, {2, false}, {0, false}};
    for (const Case& each : cases) {
        SCOPED_TRACE(testing::Message() << "shell result " << each.shell_result);
        std::vector<std::wstring> handed;
        DialogAbsenceWatch no_box;
        bool relaunched = relaunch_as_admin(owner.handle(), [&](const std::wstring& path) {
            handed.push_back(path);
            return each.shell_result;
        });
        EXPECT_EQ(relaunched, each.expected);
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_EQ(handed[0], own_executable_path());
        EXPECT_FALSE(no_box.dialog_appeared()) << "a result, even a failing one, is not reported";
    }
}

TEST_F(RelaunchTest, ErrorBeforeAResultShowsRestartFailed) {
    struct Case {
        std::function<INT_PTR(const std::wstring&)> runas;
        std::wstring shown;
    };
    const Case cases[] = {
        {[](const std::wstring&) -> INT_PTR { throw AppError(L"The shell is not available."); },
         L"The shell is not available."},
        {[](const std::wstring&) -> INT_PTR {
             throw SystemError(1223, L"Error 1223: Cancelled by the user.");
         },
         L"Error 1223: Cancelled by the user."},
        {[](const std::wstring&) -> INT_PTR {
             throw std::runtime_error("Stra\xC3\x9F"
                                      "e blocked");
         },
         L"Stra\u00DFe blocked"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(testing::PrintToString(each.shown));
        DialogAnswerer answer(L"Restart failed", L"OK");
        bool relaunched = relaunch_as_admin(owner.handle(), each.runas);
        SeenDialog seen = answer.result();
        EXPECT_FALSE(relaunched);
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.text, L"Could not restart as administrator:\n\n" + each.shown);
        EXPECT_EQ(seen.owner, owner.handle());
        EXPECT_TRUE(seen.owner_was_disabled);
    }
}

// A failure carries the system's message, which "Restart failed" shows.
TEST(ShellRunas, ReportsFailureForAProgramThatDoesNotExist) {
    try {
        INT_PTR result = shell_execute_runas(L"C:\\no-such-folder\\no-such-program.exe");
        ADD_FAILURE() << "accepted with result " << result;
    } catch (const SystemError& error) {
        EXPECT_NE(error.code(), 0u);
        EXPECT_NE(error.message().find(L"no-such-program.exe"), std::wstring::npos);
    }
}

} // namespace
