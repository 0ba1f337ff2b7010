#include "core/restore_file_limit.h"

std::wstring file_size_text(std::uint64_t size) {
    constexpr std::uint64_t KB = 1024;
    constexpr std::uint64_t MB = 1024 * KB;
    if (size < KB)
        return std::to_wstring(size) + L" bytes";
    if (size < MB)
        return std::to_wstring((size + KB - 1) / KB) + L" KB";
    // Tenths of a megabyte, rounded up, so that a file just over the limit
    // never reads as the limit itself.
    const std::uint64_t tenths = (size * 10 + MB - 1) / MB;
    std::wstring text = std::to_wstring(tenths / 10);
    if (tenths % 10 != 0)
        text += L"." + std::to_wstring(tenths % 10);
    return text + L" MB";
}

std::wstring restore_file_too_large_text(const std::wstring& file, std::uint64_t size) {
    return L"The file " + file + L" is " + file_size_text(size) +
           L"; this program reads files of at most " + file_size_text(RESTORE_FILE_MAX_BYTES) +
           L" to put back (a backup of one key is far smaller). Nothing was read or written.";
}
