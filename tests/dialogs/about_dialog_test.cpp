#include "dialog_test_support.h"

#include "dialogs/help_menu.h"
#include "registry_data/errors.h"

#include <app_config.h>
#include <gtest/gtest.h>

namespace {

const std::wstring ABOUT = L"About Virelak Windows Dorvanel";
const std::wstring PRODUCT = L"Virelak Windows Dorvanel";
const std::wstring VERSION = L"Version V1.0";
const std::wstring PARTNERSHIP = L"In partnership with Ombrisk Marketing, Inc.";

int width_of(const RECT& rect) {
    return rect.right - rect.left;
}
int height_of(const RECT& rect) {
    return rect.bottom - rect.top;
}

class AboutDialogTest : public testing::Test {
  protected:
    TestOwnerWindow owner{RECT{180, 140, 180 + 1000, 140 + 700}};
    std::vector<std::wstring> opened;
    UrlOpener recorder = [this](const std::wstring& url) { opened.push_back(url); };
};

TEST_F(AboutDialogTest, ShowsCreditsAndLinksInOrderWithFocusOnClose) {
    DialogAnswerer answer(ABOUT, L"Close");
    show_about_dialog(owner.handle(), recorder);
    SeenDialog seen = answer.result();

    ASSERT_TRUE(seen.found);
    std::vector<std::wstring> lines;
    for (size_t start = 0, end = 0; end != std::wstring::npos; start = end + 1) {
        end = seen.text.find(L'\n', start);
        lines.push_back(seen.text.substr(start, end == std::wstring::npos ? end : end - start));
    }
    ASSERT_EQ(lines.size(), 8u) << testing::PrintToString(seen.text);
    EXPECT_EQ(lines[0], PRODUCT);
    EXPECT_EQ(lines[1], VERSION);
    EXPECT_EQ(lines[2], PARTNERSHIP);
    EXPECT_NE(lines[3].find(L"Ombrisk"), std::wstring::npos) << "a line about the partner";
    EXPECT_EQ(lines[4], OMBRISK_URL);
    EXPECT_NE(lines[5].find(DORVANEL_AUTHOR), std::wstring::npos)
        << "the attribution names the author";
    EXPECT_EQ(lines[6], VIRELAK_URL);
    EXPECT_EQ(lines[7], L"Copyright (c) 2026 Virelak"); // as in LICENSE
    EXPECT_EQ(seen.buttons, std::vector<std::wstring>{L"Close"});
    EXPECT_EQ(seen.focused_text, L"Close");
    EXPECT_EQ(seen.owner, owner.handle());
    EXPECT_TRUE(seen.owner_was_disabled);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(IsWindow(seen.window));
    EXPECT_TRUE(IsWindowEnabled(owner.handle()));
}

TEST_F(AboutDialogTest, LaysOutLinesWithTheirFontsAndSpacing) {
    DialogInspector inspect(
        ABOUT, [](HWND dialog) { press_button(dialog, L"Close"); }, L"about_dialog.bmp");
    show_about_dialog(owner.handle(), recorder);
    DialogSnapshot seen = inspect.result();
    ASSERT_TRUE(seen.found);
    auto px = [&](int pixels) { return MulDiv(pixels, static_cast<int>(seen.dpi), 96); };
    std::vector<const ChildControl*> lines = seen.of_class(L"Static");
    ASSERT_EQ(lines.size(), 8u);
    const ChildControl* close = seen.child(L"Close");
    ASSERT_NE(close, nullptr);

    struct Expected {
        int points;
        bool underlined;
        int gap_above; // from the previous line's bottom, or from the top for the first
    };
    const Expected expected[] = {
        {14, false, 22}, {10, false, 4},  {10, false, 18}, {10, false, 4},
        {10, true, 0},   {10, false, 16}, {10, true, 0},   {10, false, 16}, // the copyright line
    };
    int previous_bottom = 0;
    for (size_t index = 0; index < lines.size(); ++index) {
        const ChildControl& line = *lines[index];
        SCOPED_TRACE(testing::PrintToString(line.text));
        EXPECT_EQ(line.font.lfHeight,
                  -MulDiv(expected[index].points, static_cast<int>(seen.dpi), 72));
        EXPECT_EQ(line.font.lfUnderline != 0, expected[index].underlined);
        EXPECT_EQ(line.rect.left, px(22));
        EXPECT_EQ(line.rect.top - previous_bottom, px(expected[index].gap_above));
        EXPECT_LE(line.rect.right, seen.client.right - px(22));
        SIZE extent = text_extent(line.text, line.font);
        EXPECT_GT(width_of(line.rect), extent.cx) << "no room right of the text";
        EXPECT_EQ(height_of(line.rect), extent.cy);
        previous_bottom = line.rect.bottom;
    }
    EXPECT_EQ(close->rect.top - previous_bottom, px(12)) << "12 above the row";
    EXPECT_EQ(close->rect.right, seen.client.right - px(22));
    EXPECT_EQ(seen.client.bottom - close->rect.bottom, px(22));
    int widest = 0;
    for (const ChildControl& child : seen.children)
        widest = std::max(widest, static_cast<int>(child.rect.right));
    EXPECT_EQ(widest, seen.client.right - px(22));

    // Link lines are drawn in blue on the dialog's face colour; other lines are not.
    const Screenshot& shot = seen.screenshot;
    ASSERT_EQ(shot.height, height_of(seen.window_rect));
    int dx = seen.client_origin.x - seen.window_rect.left;
    int dy = seen.client_origin.y - seen.window_rect.top;
    auto blue_pixels = [&](const RECT& area) {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                COLORREF colour = shot.pixel(x + dx, y + dy);
                if (GetBValue(colour) > 180 && GetRValue(colour) < 80 && GetGValue(colour) < 80)
                    ++count;
            }
        return count;
    };
    EXPECT_GT(blue_pixels(lines[4]->rect), 20);
    EXPECT_GT(blue_pixels(lines[6]->rect), 20);
    EXPECT_EQ(blue_pixels(lines[2]->rect), 0);
    EXPECT_EQ(shot.pixel(dx + px(5), dy + px(5)), GetSysColor(COLOR_BTNFACE));
}

TEST_F(AboutDialogTest, LinksShowAPointingHandAndPlainLinesDoNot) {
    BOOL over_link = FALSE;
    BOOL over_plain_line = TRUE;
    DialogInspector inspect(ABOUT, [&](HWND dialog) {
        HWND link = nullptr;
        HWND plain = nullptr;
        for (HWND child = GetWindow(dialog, GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t text[256] = {};
            GetWindowTextW(child, text, 256);
            if (text == std::wstring(OMBRISK_URL))
                link = child;
            if (text == PARTNERSHIP)
                plain = child;
        }
        over_link =
            static_cast<BOOL>(SendMessageW(dialog, WM_SETCURSOR, reinterpret_cast<WPARAM>(link),
                                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
        over_plain_line =
            static_cast<BOOL>(SendMessageW(dialog, WM_SETCURSOR, reinterpret_cast<WPARAM>(plain),
                                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
        press_button(dialog, L"Close");
    });
    show_about_dialog(owner.handle(), recorder);
    ASSERT_TRUE(inspect.result().found);
    EXPECT_TRUE(over_link) << "the dialog sets the cursor over a link";
    EXPECT_FALSE(over_plain_line) << "the default cursor over plain text";
}

TEST_F(AboutDialogTest, ClickingALinkOpensItsAddressAndLeavesTheDialogOpen) {
    for (const std::wstring& url : {std::wstring(OMBRISK_URL), std::wstring(VIRELAK_URL)}) {
        SCOPED_TRACE(testing::PrintToString(url));
        opened.clear();
        bool open_after_click = false;
        DialogInspector inspect(ABOUT, [&](HWND dialog) {
            HWND link = nullptr;
            for (HWND child = GetWindow(dialog, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                wchar_t text[256] = {};
                GetWindowTextW(child, text, 256);
                if (text == url)
                    link = child;
            }
            ASSERT_NE(link, nullptr);
            click_control(link);
            open_after_click = !wait_until_gone(dialog, 300ms);
            press_button(dialog, L"Close");
        });
        show_about_dialog(owner.handle(), recorder);
        DialogSnapshot seen = inspect.result();
        ASSERT_TRUE(seen.found);
        EXPECT_TRUE(open_after_click);
        EXPECT_FALSE(seen.stayed_open);
        EXPECT_EQ(opened, std::vector<std::wstring>{url});
    }
}

TEST_F(AboutDialogTest, LinkThatCannotOpenReportsOverTheDialog) {
    SeenDialog box;
    DialogInspector inspect(ABOUT, [&](HWND dialog) {
        HWND link = nullptr;
        for (HWND child = GetWindow(dialog, GW_CHILD); child;
             child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t text[256] = {};
            GetWindowTextW(child, text, 256);
            if (text == std::wstring(VIRELAK_URL))
                link = child;
        }
        ASSERT_NE(link, nullptr);
        DialogAnswerer answer(L"Could not open link", L"OK");
        click_control(link);
        box = answer.result();
        wait_until_gone(box.window, 30s);
        press_button(dialog, L"Close");
    });
    show_about_dialog(owner.handle(), [](const std::wstring&) { throw AppError(L"No browser."); });
    DialogSnapshot seen = inspect.result();
    ASSERT_TRUE(seen.found);
    EXPECT_FALSE(seen.stayed_open) << "the dialog goes on after the error box";
    ASSERT_TRUE(box.found);
    EXPECT_EQ(box.text, std::wstring(L"Could not open:\n\n") + VIRELAK_URL + L"\n\nNo browser.");
    EXPECT_EQ(box.owner, seen.window);
    EXPECT_TRUE(box.owner_was_disabled);
    EXPECT_TRUE(IsWindowEnabled(owner.handle()));
}

TEST_F(AboutDialogTest, CloseBoxEscapeAndReturnEachCloseAndDestroyIt) {
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
    };
    const Case cases[] = {
        {"close box", [](HWND dialog) { PostMessageW(dialog, WM_CLOSE, 0, 0); }},
        {"Escape", [](HWND dialog) { press_key(dialog, VK_ESCAPE); }},
        {"Return", [](HWND dialog) { press_key(dialog, VK_RETURN); }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        DialogInspector inspect(ABOUT, each.act);
        show_about_dialog(owner.handle(), recorder);
        DialogSnapshot seen = inspect.result();
        ASSERT_TRUE(seen.found);
        EXPECT_FALSE(seen.stayed_open);
        EXPECT_FALSE(IsWindow(seen.window));
        EXPECT_TRUE(IsWindowEnabled(owner.handle()));
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(AboutDialogTest, EachOpeningIsANewDialogCentredOverTheOwnerWhereItIsNow) {
    std::vector<SeenDialog> openings;
    std::vector<RECT> owner_rects;
    for (POINT owner_at : {POINT{180, 140}, POINT{25, 310}, POINT{403, 17}}) {
        owner.move_to(owner_at.x, owner_at.y);
        owner_rects.push_back(owner.rect());
        DialogAnswerer answer(ABOUT, L"Close");
        show_about_dialog(owner.handle(), recorder);
        openings.push_back(answer.result());
        ASSERT_TRUE(openings.back().found);
        EXPECT_FALSE(IsWindow(openings.back().window));
    }
    for (size_t index = 0; index < openings.size(); ++index) {
        const RECT& rect = openings[index].rect;
        POINT expected = centre_position(owner_rects[index], width_of(rect), height_of(rect));
        EXPECT_EQ(rect.left, expected.x) << index;
        EXPECT_EQ(rect.top, expected.y) << index;
    }
    EXPECT_NE(openings[0].rect.left, openings[1].rect.left);
    EXPECT_NE(openings[1].rect.top, openings[2].rect.top);
}

} // namespace

TEST_F(AboutDialogTest, LinksAreTabStopsThatReturnAndSpaceOpenWithAFocusRectangle) {
    bool focus_on_first_link = false;
    bool focus_on_second_link = false;
    bool rectangle_drawn = false;
    DialogInspector inspect(ABOUT, [&](HWND dialog) {
        auto focused_text = [&] {
            GUITHREADINFO info{};
            info.cbSize = sizeof(info);
            GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
            wchar_t text[256] = {};
            if (info.hwndFocus)
                GetWindowTextW(info.hwndFocus, text, 256);
            return std::pair{info.hwndFocus, std::wstring(text)};
        };
        press_key(dialog, VK_TAB); // from Close round to the first link
        Sleep(150);
        auto [first, first_text] = focused_text();
        focus_on_first_link = first_text == OMBRISK_URL;
        RECT first_rect{};
        GetWindowRect(first, &first_rect);
        Screenshot focused_look = capture_screen(first_rect);
        press_key(dialog, VK_RETURN);
        Sleep(150);
        press_key(dialog, VK_TAB);
        Sleep(150);
        focus_on_second_link = focused_text().second == VIRELAK_URL;
        // The focus rectangle went with the focus: the first link looks different now.
        Screenshot unfocused_look = capture_screen(first_rect);
        rectangle_drawn = focused_look.width > 0 && focused_look.bgr != unfocused_look.bgr;
        press_key(dialog, VK_SPACE);
        Sleep(150);
        press_button(dialog, L"Close");
    });
    show_about_dialog(owner.handle(), recorder);
    DialogSnapshot seen = inspect.result();
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(focus_on_first_link);
    EXPECT_TRUE(focus_on_second_link);
    EXPECT_TRUE(rectangle_drawn);
    EXPECT_FALSE(seen.stayed_open);
    EXPECT_EQ(opened, (std::vector<std::wstring>{OMBRISK_URL, VIRELAK_URL}));
}
