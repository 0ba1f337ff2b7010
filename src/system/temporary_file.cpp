#include "system/temporary_file.h"

#include "system/system_error.h"

#include <windows.h>

// Microsoft Learn, "GetTempPathW function" (the folder, with its final
// backslash, at most MAX_PATH + 1 characters) and "GetTempFileNameW function"
// (uUnique 0: the name is made unique and the file created empty).
unique_temporary_file new_temporary_file(const wchar_t* prefix) {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH)
        throw_system_error(GetLastError(), L"Could not find the temporary folder");
    wchar_t path[MAX_PATH + 1] = {};
    if (!GetTempFileNameW(folder, prefix, 0, path))
        throw_system_error(GetLastError(), L"Could not create a temporary file");
    return unique_temporary_file(path);
}

unique_temporary_file temporary_file_with_text(const wchar_t* prefix, const std::wstring& text) {
    unique_temporary_file made = new_temporary_file(prefix);
    unique_file file(CreateFileW(made.get().c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                 FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (!file)
        throw_system_error(GetLastError(), L"Could not write a temporary file");
    const std::wstring content = L"\uFEFF" + text;
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(content.size() * sizeof(wchar_t));
    const BOOL wrote = WriteFile(file.get(), content.data(), size, &written, nullptr);
    const DWORD code = GetLastError();
    file.reset(); // closed before it can be deleted
    if (!wrote || written != size)
        throw_system_error(code, L"Could not write a temporary file");
    return made;
}
