#include "support/screenshot.h"

#include "support/dialog_driver.h"

#include <cstring>
#include <filesystem>
#include <fstream>

COLORREF Screenshot::pixel(int x, int y) const {
    size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    const std::uint8_t* at = &bgr[static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3];
    return RGB(at[2], at[1], at[0]);
}

Screenshot capture_screen(const RECT& area) {
    Screenshot shot;
    shot.width = area.right - area.left;
    shot.height = area.bottom - area.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = shot.width;
    info.bmiHeader.biHeight = -shot.height; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, shot.width, shot.height, screen, area.left, area.top, SRCCOPY);
    GdiFlush();
    size_t stride = (static_cast<size_t>(shot.width) * 3 + 3) & ~size_t{3};
    shot.bgr.resize(stride * static_cast<size_t>(shot.height));
    std::memcpy(shot.bgr.data(), bits, shot.bgr.size());
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return shot;
}

std::wstring beside_test_program(const std::wstring& file_name) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + file_name;
}

void save_bitmap(const Screenshot& shot, const std::wstring& file_name) {
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = shot.width;
    header.biHeight = -shot.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(shot.bgr.size());
    file.bfType = 0x4D42; // "BM"
    file.bfOffBits = sizeof(file) + sizeof(header);
    file.bfSize = file.bfOffBits + header.biSizeImage;
    std::ofstream out(std::filesystem::path(beside_test_program(file_name)), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof(file));
    out.write(reinterpret_cast<const char*>(&header), sizeof(header));
    out.write(reinterpret_cast<const char*>(shot.bgr.data()),
              static_cast<std::streamsize>(shot.bgr.size()));
}

Screenshot capture_painted_window(HWND window) {
    pump_messages_for(300ms);
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    pump_messages_for(300ms);
    RECT area{};
    GetWindowRect(window, &area);
    return capture_screen(area);
}
