// The start-type vocabulary of a service's Start value, and the conversions
// between numbers and the texts the user sees and types.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A whole number of any size, kept as decimal text so that nothing ever wraps:
// a typed 4294967296 must reach the write (and be refused there) unchanged.
class WholeNumber {
  public:
    WholeNumber() = default; // zero
    static WholeNumber from_unsigned(std::uint64_t value);
    static WholeNumber from_signed(std::int64_t value);
    // digits: one or more ASCII digits (leading zeros allowed).
    static WholeNumber from_digits(std::wstring_view digits, bool negative = false);

    bool negative() const noexcept { return negative_; }
    const std::wstring& magnitude_digits() const noexcept { return digits_; }
    std::wstring to_text() const;                  // "-12", "0", "4294967300"
    std::optional<std::uint32_t> to_dword() const; // when 0..4294967295
    std::optional<std::int64_t> to_int64() const;

    bool operator==(const WholeNumber&) const = default;
    std::strong_ordering operator<=>(const WholeNumber& other) const;

  private:
    bool negative_ = false;      // never set for zero
    std::wstring digits_ = L"0"; // no leading zeros
};

struct StartValue {
    int number;
    std::wstring_view label;
};
extern const std::array<StartValue, 5> START_VALUES;

// The label of a start number, or nothing for numbers outside the table.
std::optional<std::wstring_view> start_label(const WholeNumber& value);

// "Not found" for none, otherwise "{value} - {label}" with "Unknown" outside the table.
std::wstring format_start_value(const std::optional<WholeNumber>& value);

inline constexpr std::wstring_view INVALID_DWORD_MESSAGE =
    L"Enter a numeric DWORD value, for example 4.";

// Throws ValidationError(INVALID_DWORD_MESSAGE) when no rule matches.
WholeNumber parse_dword_from_text(std::wstring_view text);

// The number a text spells: optional white space, optional sign, decimal
// digits, optional white space, nothing else. Nothing otherwise.
std::optional<WholeNumber> parse_signed_whole_number(std::wstring_view text);

// The entries of the "New DWORD value:" box, in order; the first is the default.
extern const std::array<std::wstring_view, 5> START_TYPE_CHOICES;
