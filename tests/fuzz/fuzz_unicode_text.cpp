// Trim is idempotent and leaves no white space at either end; lower-casing and
// case folding accept any UTF-16, lone surrogates included, and folding twice
// changes nothing.
#include "fuzz_input.h"
#include "text/unicode_text.h"

namespace {

std::wstring to_wide(const std::u32string& code_points) {
    std::wstring out;
    for (char32_t cp : code_points)
        append_code_point(out, cp);
    return out;
}

char32_t last_code_point(const std::wstring& text) {
    std::size_t start = text.size() - 1;
    if (start > 0 && text[start] >= 0xDC00 && text[start] <= 0xDFFF && text[start - 1] >= 0xD800 &&
        text[start - 1] <= 0xDBFF)
        --start;
    return next_code_point(text, start);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring text = utf16_units_from_bytes(data, size);
    const std::wstring trimmed = trim_white_space(text);
    FUZZ_CHECK(trim_white_space(trimmed) == trimmed);
    if (!trimmed.empty()) {
        std::size_t index = 0;
        FUZZ_CHECK(!is_white_space(next_code_point(trimmed, index)));
        FUZZ_CHECK(!is_white_space(last_code_point(trimmed)));
        FUZZ_CHECK(text.find(trimmed) != std::wstring::npos);
    }
    const std::wstring lower = to_lower_full(text);
    FUZZ_CHECK(to_lower_full(lower) == lower);
    const std::u32string folded = case_fold_full(text);
    FUZZ_CHECK(case_fold_full(to_wide(folded)) == folded);
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = next_code_point(text, i);
        FUZZ_CHECK(cp <= 0x10FFFF);
        (void)is_word_character(cp);
    }
    return 0;
}
