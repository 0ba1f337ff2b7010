// Shows the window with a few rows and saves what the screen shows as
// main_window.bmp beside the test program, for a person to look at.
#include "support/editor_fixture.h"

#include "support/dialog_driver.h"

#include <commctrl.h>

#include <filesystem>
#include <fstream>

namespace {

struct Capture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // 24-bit, bottom-up rows padded to 4 bytes
    int stride() const { return (width * 3 + 3) & ~3; }
    COLORREF at(int x, int y) const {
        size_t offset = static_cast<size_t>(height - 1 - y) * static_cast<size_t>(stride()) +
                        static_cast<size_t>(x) * 3;
        return RGB(pixels[offset + 2], pixels[offset + 1], pixels[offset]);
    }
};

Capture capture_screen_area(const RECT& area) {
    Capture capture;
    capture.width = area.right - area.left;
    capture.height = area.bottom - area.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = capture.width;
    info.bmiHeader.biHeight = capture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, capture.width, capture.height, screen, area.left, area.top, SRCCOPY);
    GdiFlush();
    const auto* first = static_cast<const std::uint8_t*>(bits);
    capture.pixels.assign(first, first + static_cast<size_t>(capture.stride()) *
                                             static_cast<size_t>(capture.height));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return capture;
}

void save_bmp(const Capture& capture, const std::filesystem::path& path) {
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = capture.width;
    header.biHeight = capture.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(capture.pixels.size());
    file.bfType = 0x4D42; // "BM"
    file.bfOffBits = sizeof(file) + sizeof(header);
    file.bfSize = file.bfOffBits + header.biSizeImage;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof(file));
    out.write(reinterpret_cast<const char*>(&header), sizeof(header));
    out.write(reinterpret_cast<const char*>(capture.pixels.data()),
              static_cast<std::streamsize>(capture.pixels.size()));
}

std::filesystem::path beside_program(const wchar_t* name) {
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    return std::filesystem::path(program).parent_path() / name;
}

POINT client_point_to_capture(HWND control, int x, int y, const RECT& area) {
    POINT point{x, y};
    MapWindowPoints(control, nullptr, &point, 1);
    return POINT{point.x - area.left, point.y - area.top};
}

} // namespace

TEST_F(EditorTest, ScreenshotOfTheMainWindow) {
    // The real services of the prefix, as a person would see them.
    open_editor({.admin = false});
    search_and_wait(L"svc");
    click_heading(2);
    ListView_SetItemState(controls().tree, 1, LVIS_SELECTED | LVIS_FOCUSED,
                          LVIS_SELECTED | LVIS_FOCUSED);
    pump_messages_for(300ms);
    RedrawWindow(editor().window(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    pump_messages_for(300ms);

    RECT area{};
    GetWindowRect(editor().window(), &area);
    Capture capture = capture_screen_area(area);
    std::filesystem::path file = beside_program(L"main_window.bmp");
    save_bmp(capture, file);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_GT(std::filesystem::file_size(file), static_cast<std::uintmax_t>(capture.width) *
                                                    static_cast<std::uintmax_t>(capture.height) *
                                                    3);

    // What the screen shows: frames filled with the window colour inside, the
    // search entry white inside.
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    COLORREF window_colour = GetSysColor(COLOR_WINDOW);
    for (HWND frame : {controls().search_frame, controls().edit_frame, controls().log_frame}) {
        RECT box{};
        GetClientRect(frame, &box);
        POINT inside = client_point_to_capture(frame, 6, box.bottom - 6, area);
        EXPECT_EQ(capture.at(inside.x, inside.y), face) << window_text(frame);
    }
    RECT entry{};
    GetWindowRect(controls().search_entry, &entry);
    POINT above_text =
        client_point_to_capture(controls().search_entry, entry.right - entry.left - 12, -4, area);
    EXPECT_EQ(capture.at(above_text.x, above_text.y), window_colour);
}
