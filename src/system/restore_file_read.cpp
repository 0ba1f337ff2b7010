#include "system/restore_file_read.h"

#include "core/restore_file_limit.h"
#include "system/system_error.h"
#include "handles/unique_resource.h"

#include <windows.h>

std::string read_file_to_put_back(const std::wstring& file) {
    const unique_file handle(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle)
        throw_system_error(GetLastError(), L"Could not open " + file);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle.get(), &size))
        throw_system_error(GetLastError(), L"Could not read " + file);
    if (static_cast<std::uint64_t>(size.QuadPart) > RESTORE_FILE_MAX_BYTES)
        throw FileTooLarge(
            restore_file_too_large_text(file, static_cast<std::uint64_t>(size.QuadPart)));
    std::string bytes;
    bytes.reserve(static_cast<size_t>(size.QuadPart));
    char chunk[65536];
    for (;;) {
        DWORD count = 0;
        if (!ReadFile(handle.get(), chunk, sizeof(chunk), &count, nullptr))
            throw_system_error(GetLastError(), L"Could not read " + file);
        if (count == 0)
            return bytes;
        bytes.append(chunk, count);
        if (bytes.size() > RESTORE_FILE_MAX_BYTES) // it grew while being read
            throw FileTooLarge(restore_file_too_large_text(file, bytes.size()));
    }
}
