#include "system/indirect_strings.h"

#include "system/registry_access.h"

#include <shlwapi.h>

#include <vector>

namespace {

// "@file,-id": RegLoadMUIStringW reads the value and loads the string in the
// user's language from the file, environment references in the file's name
// expanded (Microsoft Learn, "RegLoadMUIStringW function"; "Using Registry
// String Redirection"). The value is read again, not the text passed: what
// the key holds now is what Windows would show.
std::optional<std::wstring> load_from_value(const ComputerRoots& roots, const StoredText& stored) {
    try {
        const unique_hkey services = open_services_key(roots, KEY_READ);
        const unique_hkey service = open_registry_key(services.get(), stored.service, KEY_READ);
        // A text from elsewhere (a backup file) that the key no longer holds
        // is not what the value names: the shell resolves the text itself.
        if (query_value_safe(service.get(), stored.value_name) != stored.text)
            return std::nullopt;
        std::vector<wchar_t> buffer(256);
        for (int attempt = 0; attempt < 3; ++attempt) {
            DWORD needed = 0;
            const LONG status = RegLoadMUIStringW(
                service.get(), stored.value_name.c_str(), buffer.data(),
                static_cast<DWORD>(buffer.size() * sizeof(wchar_t)), &needed, 0, nullptr);
            if (status == ERROR_SUCCESS)
                return std::wstring(buffer.data(), wcsnlen(buffer.data(), buffer.size()));
            if (status != ERROR_MORE_DATA || needed <= buffer.size() * sizeof(wchar_t))
                return std::nullopt;
            buffer.resize(needed / sizeof(wchar_t) + 1);
        }
    } catch (const std::exception&) {
        // A key that cannot be opened: shown as stored.
    }
    return std::nullopt;
}

// "ms-resource:" and "@{package?ms-resource://...}": a package's resources,
// which SHLoadIndirectString resolves as it does "@file,-id" (Microsoft Learn,
// "SHLoadIndirectString function"). It has no way to say the result was cut, so the buffer is the
// largest a display name or description uses in practice.
std::optional<std::wstring> load_package_text(const std::wstring& reference) {
    std::vector<wchar_t> buffer(4096);
    if (FAILED(SHLoadIndirectString(reference.c_str(), buffer.data(),
                                    static_cast<UINT>(buffer.size()), nullptr)))
        return std::nullopt;
    std::wstring text(buffer.data(), wcsnlen(buffer.data(), buffer.size()));
    if (text == reference)
        return std::nullopt;
    return text;
}

} // namespace

std::optional<std::wstring> load_windows_text(const ComputerRoots& roots,
                                              const StoredText& stored) {
    switch (indirect_kind(stored.text)) {
    case IndirectKind::resource_file:
        if (std::optional<std::wstring> text = load_from_value(roots, stored))
            return text;
        return load_package_text(stored.text); // "@file,-id" is a form it takes too
    case IndirectKind::shell:
        return load_package_text(stored.text);
    case IndirectKind::none:
        break;
    }
    return std::nullopt;
}
