// A parsed number is never negative and its digits stand in the text as one
// run of ASCII digits (possibly after leading zeros); nothing ever wraps.
#include "fuzz_input.h"
#include "registry_data/errors.h"
#include "registry_data/start_types.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring text = utf16_units_from_bytes(data, size);
    WholeNumber number;
    try {
        number = parse_dword_from_text(text);
    } catch (const ValidationError& error) {
        FUZZ_CHECK(error.message() == INVALID_DWORD_MESSAGE);
        return 0;
    }
    FUZZ_CHECK(!number.negative());
    const std::wstring& digits = number.magnitude_digits();
    FUZZ_CHECK(!digits.empty());
    bool found = false;
    for (std::size_t at = text.find(digits); at != std::wstring::npos && !found;
         at = text.find(digits, at + 1)) {
        std::size_t end = at + digits.size();
        bool ends_run = end == text.size() || text[end] < L'0' || text[end] > L'9';
        std::size_t start = at;
        while (start > 0 && text[start - 1] == L'0')
            --start;
        bool starts_run = start == 0 || text[start - 1] < L'0' || text[start - 1] > L'9';
        found = ends_run && starts_run;
    }
    if (digits == L"0")
        found = text.find(L'0') != std::wstring::npos;
    FUZZ_CHECK(found);
    FUZZ_CHECK(number.to_text() == digits);
    if (auto dword = number.to_dword())
        FUZZ_CHECK(std::to_wstring(*dword) == digits);
    else
        FUZZ_CHECK(digits.size() >= 10);
    return 0;
}
