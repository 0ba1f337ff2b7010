// The program's folder and the optional icon file beside the program.
#include "window/main_window.h"

#include "dialogs/admin_relaunch.h"

#include <vector>

namespace {

// "\\?\C:\x" -> "C:\x", "\\?\UNC\server\share" -> "\\server\share".
std::wstring without_long_path_prefix(std::wstring path) {
    constexpr std::wstring_view unc_prefix = L"\\\\?\\UNC\\";
    constexpr std::wstring_view plain_prefix = L"\\\\?\\";
    if (path.rfind(unc_prefix, 0) == 0)
        return L"\\\\" + path.substr(unc_prefix.size());
    if (path.rfind(plain_prefix, 0) == 0)
        return path.substr(plain_prefix.size());
    return path;
}

std::wstring final_path(const std::wstring& path) {
    const unique_file file(
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file)
        return {};
    DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    DWORD needed = GetFinalPathNameByHandleW(file.get(), nullptr, 0, flags);
    if (needed == 0)
        return {};
    std::wstring resolved(needed, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file.get(), resolved.data(), needed, flags);
    if (length == 0 || length >= needed)
        return {};
    resolved.resize(length);
    return without_long_path_prefix(std::move(resolved));
}

std::wstring full_path(const std::wstring& path) {
    DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return path;
    full.resize(length);
    return full;
}

std::wstring parent_folder(const std::wstring& path) {
    size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path : path.substr(0, separator);
}

bool file_exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

HICON load_icon_file(const std::wstring& path, int width, int height) {
    return static_cast<HICON>(
        LoadImageW(nullptr, path.c_str(), IMAGE_ICON, width, height, LR_LOADFROMFILE));
}

} // namespace

std::wstring app_dir() {
    std::wstring program = own_executable_path();
    std::wstring resolved = final_path(program);
    return parent_folder(resolved.empty() ? full_path(program) : resolved);
}

std::wstring resource_path(std::wstring_view name) {
    return app_dir() + L"\\" + std::wstring(name);
}

// Without the file the window keeps the icon built into the program.
void RegistryServiceEditor::set_window_icon_from(const std::wstring& icon_file) {
    if (!file_exists(icon_file))
        return;
    unique_hicon big(load_icon_file(icon_file, GetSystemMetricsForDpi(SM_CXICON, dpi_),
                                    GetSystemMetricsForDpi(SM_CYICON, dpi_)));
    unique_hicon small(load_icon_file(icon_file, GetSystemMetricsForDpi(SM_CXSMICON, dpi_),
                                      GetSystemMetricsForDpi(SM_CYSMICON, dpi_)));
    if (!big.get() || !small.get())
        return; // refused: carry on without it
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.get()));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.get()));
    icons_ = WindowIcons{std::move(big), std::move(small)};
}
