#include "core/sort_keys.h"

#include "text/unicode_text.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace {

bool is_ascii_digit(wchar_t unit) {
    return unit >= L'0' && unit <= L'9';
}

// The ASCII digits that follow any leading white space; empty when none do.
std::string leading_number_digits(std::wstring_view value) {
    size_t index = 0;
    while (index < value.size()) {
        size_t next = index;
        if (!is_white_space(next_code_point(value, next))) {
            break;
        }
        index = next;
    }
    std::string digits;
    for (; index < value.size() && is_ascii_digit(value[index]); ++index) {
        digits.push_back(static_cast<char>(value[index]));
    }
    return digits;
}

std::strong_ordering compare_numbers(const std::string& left, const std::string& right) {
    // Without leading zeros, the longer number is the larger one.
    if (left.size() != right.size()) {
        return left.size() <=> right.size();
    }
    return left.compare(right) <=> 0;
}

} // namespace

SortKey SortKey::number(std::string_view decimal_digits) {
    if (decimal_digits.empty() || !std::all_of(decimal_digits.begin(), decimal_digits.end(),
                                               [](char c) { return c >= '0' && c <= '9'; })) {
        throw std::invalid_argument("SortKey::number needs one or more decimal digits");
    }
    const size_t first_significant = decimal_digits.find_first_not_of('0');
    SortKey key;
    key.kind_ = Kind::number;
    key.digits_ = first_significant == std::string_view::npos
                      ? std::string("0")
                      : std::string(decimal_digits.substr(first_significant));
    return key;
}

SortKey SortKey::text(std::u32string folded_text) {
    SortKey key;
    key.kind_ = Kind::text;
    key.text_ = std::move(folded_text);
    return key;
}

std::strong_ordering operator<=>(const SortKey& left, const SortKey& right) {
    if (left.kind_ != right.kind_) {
        return left.is_number() ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    if (left.is_number()) {
        return compare_numbers(left.digits_, right.digits_);
    }
    // char32_t is unsigned, so this compares by code point.
    return left.text_.compare(right.text_) <=> 0;
}

SortKey get_sort_key(ServiceColumn column, std::wstring_view value) {
    if (column == ServiceColumn::start) {
        const std::string digits = leading_number_digits(value);
        return SortKey::number(digits.empty() ? START_KEY_WITHOUT_NUMBER : digits);
    }
    if (column == ServiceColumn::process_id) {
        if (const std::string digits = leading_number_digits(value); !digits.empty())
            return SortKey::number(digits);
    }
    return SortKey::text(case_fold_full(value));
}

std::vector<std::size_t> sorted_row_order(const std::vector<SortKey>& keys,
                                          const std::vector<std::uint64_t>& row_ids,
                                          bool descending) {
    if (keys.size() != row_ids.size()) {
        throw std::invalid_argument("sorted_row_order needs one row id per key");
    }
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t left, std::size_t right) {
        if (const auto by_key = keys[left] <=> keys[right]; by_key != 0) {
            return by_key < 0;
        }
        if (row_ids[left] != row_ids[right]) {
            return row_ids[left] < row_ids[right];
        }
        return left < right;
    });
    if (descending) {
        std::reverse(order.begin(), order.end());
    }
    return order;
}
