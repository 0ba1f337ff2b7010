// A safe name holds only allowed characters, at most max_length of them, and
// is its own safe name.
#include "fuzz_input.h"
#include "registry_data/backup_naming.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::size_t max_length = data[0] % 160;
    const std::wstring text = utf16_units_from_bytes(data + 1, size - 1);
    const std::wstring safe = make_safe_filename(text, max_length);
    FUZZ_CHECK(safe.size() <= max_length);
    for (wchar_t c : safe) {
        bool allowed = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
                       (c >= L'0' && c <= L'9') || c == L'_' || c == L'.' || c == L'-';
        FUZZ_CHECK(allowed);
    }
    FUZZ_CHECK(make_safe_filename(safe, max_length) == safe);
    const std::wstring full = make_safe_filename(text, 1u << 20);
    FUZZ_CHECK(full.size() >= safe.size());
    FUZZ_CHECK(full.compare(full.size() - safe.size(), std::wstring::npos, safe) == 0);
    return 0;
}
