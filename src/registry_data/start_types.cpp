#include "registry_data/start_types.h"

#include "registry_data/errors.h"
#include "text/unicode_text.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

const std::array<StartValue, 5> START_VALUES = {{
    {0, L"Boot"},
    {1, L"System"},
    {2, L"Automatic"},
    {3, L"Manual"},
    {4, L"Disabled"},
}};

const std::array<std::wstring_view, 5> START_TYPE_CHOICES = {
    L"Disabled (4)",
    L"Manual (3)",
    L"Automatic (2)",
    L"System (1) - drivers only",
    L"Boot (0) - drivers only",
};

namespace {

bool is_ascii_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

bool all_ascii_digits(std::wstring_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), is_ascii_digit);
}

// Magnitudes are canonical digit strings, so a shorter one is smaller.
std::strong_ordering compare_magnitudes(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size())
        return a.size() <=> b.size();
    const int order = a.compare(b);
    return order <=> 0;
}

bool magnitude_at_most(const std::wstring& digits, std::wstring_view limit) {
    return compare_magnitudes(digits, std::wstring(limit)) != std::strong_ordering::greater;
}

std::uint64_t digits_to_uint64(const std::wstring& digits) {
    std::uint64_t value = 0;
    for (wchar_t digit : digits)
        value = value * 10 + static_cast<std::uint64_t>(digit - L'0');
    return value;
}

std::wstring_view ascii_digit_run_at(std::wstring_view text, std::size_t start) {
    std::size_t end = start;
    while (end < text.size() && is_ascii_digit(text[end]))
        ++end;
    return text.substr(start, end - start);
}

// Rule 1: the first "(digits)", with nothing between the brackets and the digits.
std::optional<std::wstring_view> bracketed_digits(std::wstring_view text) {
    for (std::size_t open = text.find(L'('); open != std::wstring_view::npos;
         open = text.find(L'(', open + 1)) {
        std::wstring_view run = ascii_digit_run_at(text, open + 1);
        const std::size_t close = open + 1 + run.size();
        if (!run.empty() && close < text.size() && text[close] == L')')
            return run;
    }
    return std::nullopt;
}

// Rule 3: the first digit run not joined to a letter, digit or underscore of any script.
std::optional<std::wstring_view> standalone_digits(std::wstring_view text) {
    bool joined_before = false;
    std::size_t index = 0;
    while (index < text.size()) {
        if (is_ascii_digit(text[index])) {
            std::wstring_view run = ascii_digit_run_at(text, index);
            std::size_t after = index + run.size();
            bool joined_after = false;
            if (after < text.size()) {
                std::size_t peek = after;
                joined_after = is_word_character(next_code_point(text, peek));
            }
            if (!joined_before && !joined_after)
                return run;
            index = after; // the next character is no digit, so it sets joined_before
            continue;
        }
        joined_before = is_word_character(next_code_point(text, index));
    }
    return std::nullopt;
}

} // namespace

WholeNumber WholeNumber::from_unsigned(std::uint64_t value) {
    return from_digits(std::to_wstring(value));
}

WholeNumber WholeNumber::from_signed(std::int64_t value) {
    // Negating through unsigned arithmetic keeps the most negative value exact.
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return from_digits(std::to_wstring(magnitude), value < 0);
}

WholeNumber WholeNumber::from_digits(std::wstring_view digits, bool negative) {
    if (!all_ascii_digits(digits))
        throw std::invalid_argument("WholeNumber::from_digits needs one or more ASCII digits");
    const std::size_t first_significant = std::min(digits.find_first_not_of(L'0'), digits.size());
    WholeNumber number;
    if (first_significant < digits.size()) {
        number.digits_ = std::wstring(digits.substr(first_significant));
        number.negative_ = negative;
    }
    return number;
}

std::wstring WholeNumber::to_text() const {
    return negative_ ? L"-" + digits_ : digits_;
}

std::optional<std::uint32_t> WholeNumber::to_dword() const {
    if (negative_ || !magnitude_at_most(digits_, L"4294967295"))
        return std::nullopt;
    return static_cast<std::uint32_t>(digits_to_uint64(digits_));
}

std::optional<std::int64_t> WholeNumber::to_int64() const {
    if (!magnitude_at_most(digits_, negative_ ? L"9223372036854775808" : L"9223372036854775807"))
        return std::nullopt;
    const std::uint64_t magnitude = digits_to_uint64(digits_);
    // Two's complement negation through unsigned arithmetic covers INT64_MIN.
    return negative_ ? static_cast<std::int64_t>(0 - magnitude)
                     : static_cast<std::int64_t>(magnitude);
}

std::strong_ordering WholeNumber::operator<=>(const WholeNumber& other) const {
    if (negative_ != other.negative_)
        return negative_ ? std::strong_ordering::less : std::strong_ordering::greater;
    const std::strong_ordering by_magnitude = compare_magnitudes(digits_, other.digits_);
    return negative_ ? 0 <=> by_magnitude : by_magnitude;
}

std::optional<std::wstring_view> start_label(const WholeNumber& value) {
    const std::optional<std::int64_t> number = value.to_int64();
    if (!number)
        return std::nullopt;
    for (const StartValue& entry : START_VALUES) {
        if (entry.number == *number)
            return entry.label;
    }
    return std::nullopt;
}

std::wstring format_start_value(const std::optional<WholeNumber>& value) {
    if (!value)
        return L"Not found";
    return value->to_text() + L" - " + std::wstring(start_label(*value).value_or(L"Unknown"));
}

WholeNumber parse_dword_from_text(std::wstring_view text) {
    const std::wstring trimmed = trim_white_space(text);
    if (auto run = bracketed_digits(trimmed))
        return WholeNumber::from_digits(*run);
    if (all_ascii_digits(trimmed))
        return WholeNumber::from_digits(trimmed);
    if (auto run = standalone_digits(trimmed))
        return WholeNumber::from_digits(*run);
    throw ValidationError(std::wstring(INVALID_DWORD_MESSAGE));
}

std::optional<WholeNumber> parse_signed_whole_number(std::wstring_view text) {
    const std::wstring trimmed = trim_white_space(text);
    std::wstring_view rest = trimmed;
    bool negative = false;
    if (!rest.empty() && (rest.front() == L'+' || rest.front() == L'-')) {
        negative = rest.front() == L'-';
        rest.remove_prefix(1);
    }
    if (!all_ascii_digits(rest))
        return std::nullopt;
    return WholeNumber::from_digits(rest, negative);
}
