// Sort keys of the service table's cells and the order of its rows for a sort.
// Pure code: the window turns cells into keys and moves its rows to the order.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Column identifiers of the service table, in heading order: the five
// shown always, then those View > Columns adds.
enum class ServiceColumn {
    key,
    display,
    start,
    image,
    status,
    description,
    log_on_as,
    type,
    startup_type,
    in_effect,
    process_id,
};

// Sort key of one cell: a whole number of any size for the start column, the
// case-folded text for the other columns.
class SortKey {
  public:
    // A number key from ASCII decimal digits, as many as needed; leading zeros
    // do not count. Throws std::invalid_argument when the text is empty or
    // holds anything but digits.
    static SortKey number(std::string_view decimal_digits);
    static SortKey text(std::u32string folded_text);

    bool is_number() const noexcept { return kind_ == Kind::number; }
    // A number key's digits without leading zeros ("0" for zero); empty for a
    // text key.
    const std::string& digits() const noexcept { return digits_; }
    // A text key's folded text; empty for a number key.
    const std::u32string& folded_text() const noexcept { return text_; }

    // Numbers compare by value and texts by code point, character by character.
    // Keys of different kinds only meet by mistake; numbers then come first so
    // that the order stays total.
    friend std::strong_ordering operator<=>(const SortKey& left, const SortKey& right);
    friend bool operator==(const SortKey& left, const SortKey& right) = default;

  private:
    enum class Kind { number, text };
    Kind kind_ = Kind::text;
    std::string digits_;
    std::u32string text_;
};

// The key of a start cell that does not begin with a number ("Not found").
inline constexpr std::string_view START_KEY_WITHOUT_NUMBER = "999";

// Start column: the whole number that the text begins with, after optional
// white space, or 999 when it begins with none. Process ID column: the number
// it holds; an empty cell (a stopped service) is a text key, after every
// number. Other columns: the text after full case folding.
SortKey get_sort_key(ServiceColumn column, std::wstring_view value);

// Positions of the rows in sorted order: ascending by key and, for equal keys,
// by row id; when descending, exactly the reverse of that, ties included.
// keys[i] and row_ids[i] belong to the row at position i. Throws
// std::invalid_argument when the two lists differ in length.
std::vector<std::size_t> sorted_row_order(const std::vector<SortKey>& keys,
                                          const std::vector<std::uint64_t>& row_ids,
                                          bool descending);
