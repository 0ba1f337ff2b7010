// A normalised subkey is the tail of the trimmed, slash-turned text, and the
// short form "{root}\{subkey}" normalises to the same place again.
#include "fuzz_input.h"
#include "registry_data/errors.h"
#include "registry_data/registry_path.h"
#include "text/unicode_text.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring text = utf16_units_from_bytes(data, size);
    RegistryLocation location;
    try {
        location = normalize_registry_path(text);
    } catch (const ValidationError& error) {
        FUZZ_CHECK(error.message() == INVALID_PATH_MESSAGE);
        return 0;
    }
    std::wstring turned = trim_white_space(text);
    std::replace(turned.begin(), turned.end(), L'/', L'\\');
    FUZZ_CHECK(location.subkey.size() < turned.size());
    FUZZ_CHECK(turned.compare(turned.size() - location.subkey.size(), std::wstring::npos,
                              location.subkey) == 0);
    const bool known_short = location.root_short == L"HKLM" || location.root_short == L"HKCU" ||
                             location.root_short == L"HKCR" || location.root_short == L"HKU" ||
                             location.root_short == L"HKCC";
    FUZZ_CHECK(known_short);
    if (!location.subkey.empty()) {
        RegistryLocation again =
            normalize_registry_path(location.root_short + L"\\" + location.subkey);
        FUZZ_CHECK(again.root == location.root);
        FUZZ_CHECK(again.subkey == location.subkey);
    }
    return 0;
}
