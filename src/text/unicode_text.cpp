#include "text/unicode_text.h"

#include <utility>

#include "text/unicode_tables.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <type_traits>

// Text is handled as UTF-16 code units whatever the width of wchar_t, so that
// native builds (32-bit wchar_t) behave exactly like the Windows program.

namespace {

using unicode_tables::CaseRun;
using unicode_tables::CodePointRange;
using unicode_tables::MultiMapping;

constexpr char32_t ASCII_END = 0x80;
constexpr char32_t HIGH_SURROGATE_FIRST = 0xD800;
constexpr char32_t LOW_SURROGATE_FIRST = 0xDC00;
constexpr char32_t SURROGATE_LAST = 0xDFFF;
constexpr char32_t FIRST_SUPPLEMENTARY = 0x10000;
constexpr char32_t MAX_CODE_POINT = 0x10FFFF;
constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// The unit as an unsigned value (wchar_t is signed on some native platforms).
char32_t unit_at(std::wstring_view text, size_t index) {
    return static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(text[index]));
}

bool is_high_surrogate(char32_t unit) {
    return unit >= HIGH_SURROGATE_FIRST && unit < LOW_SURROGATE_FIRST;
}

bool is_low_surrogate(char32_t unit) {
    return unit >= LOW_SURROGATE_FIRST && unit <= SURROGATE_LAST;
}

char32_t combine_surrogates(char32_t high, char32_t low) {
    return FIRST_SUPPLEMENTARY + ((high - HIGH_SURROGATE_FIRST) << 10) +
           (low - LOW_SURROGATE_FIRST);
}

// Requires index < text.size().
char32_t decode_at(std::wstring_view text, size_t& index) {
    const char32_t unit = unit_at(text, index++);
    if (is_high_surrogate(unit) && index < text.size()) {
        const char32_t next = unit_at(text, index);
        if (is_low_surrogate(next)) {
            ++index;
            return combine_surrogates(unit, next);
        }
    }
    return unit;
}

// Reads the code point that ends just before end and moves end to its start.
// Requires end > 0.
char32_t decode_before(std::wstring_view text, size_t& end) {
    const char32_t unit = unit_at(text, --end);
    if (is_low_surrogate(unit) && end > 0) {
        const char32_t previous = unit_at(text, end - 1);
        if (is_high_surrogate(previous)) {
            --end;
            return combine_surrogates(previous, unit);
        }
    }
    return unit;
}

bool in_ranges(std::span<const CodePointRange> ranges, char32_t code_point) {
    const auto after = std::upper_bound(
        ranges.begin(), ranges.end(), code_point,
        [](char32_t value, const CodePointRange& range) { return value < range.first; });
    return after != ranges.begin() && code_point <= std::prev(after)->last;
}

struct CaseTables {
    std::span<const CaseRun> runs;
    std::span<const MultiMapping> multi_mappings;
};

CaseTables lower_case_tables() {
    return {unicode_tables::lower_case_runs(), unicode_tables::lower_case_multi_mappings()};
}

CaseTables case_fold_tables() {
    return {unicode_tables::case_fold_runs(), unicode_tables::case_fold_multi_mappings()};
}

// Where the tables change code_point, returns what it becomes; an empty view
// means it stays itself. `single` holds a one-code-point result.
std::u32string_view map_code_point(const CaseTables& tables, char32_t code_point,
                                   char32_t& single) {
    const auto run_after =
        std::upper_bound(tables.runs.begin(), tables.runs.end(), code_point,
                         [](char32_t value, const CaseRun& run) { return value < run.first; });
    if (run_after != tables.runs.begin()) {
        const CaseRun& run = *std::prev(run_after);
        if (code_point <= run.last && (code_point - run.first) % run.stride == 0) {
            single = static_cast<char32_t>(static_cast<std::int64_t>(code_point) + run.delta);
            return {&single, 1};
        }
    }
    const auto multi = std::lower_bound(
        tables.multi_mappings.begin(), tables.multi_mappings.end(), code_point,
        [](const MultiMapping& mapping, char32_t value) { return mapping.code_point < value; });
    if (multi != tables.multi_mappings.end() && multi->code_point == code_point) {
        return {multi->to, multi->length};
    }
    return {};
}

char32_t ascii_to_lower(char32_t unit) {
    return unit >= U'A' && unit <= U'Z' ? unit + (U'a' - U'A') : unit;
}

bool is_ascii_alphanumeric(char32_t unit) {
    return (unit >= U'0' && unit <= U'9') || (unit >= U'a' && unit <= U'z') ||
           (unit >= U'A' && unit <= U'Z');
}

constexpr char32_t CAPITAL_SIGMA = 0x03A3;
constexpr char32_t FINAL_SMALL_SIGMA = 0x03C2;

bool is_cased(char32_t code_point) {
    return in_ranges(unicode_tables::cased_ranges(), code_point);
}

bool is_case_ignorable(char32_t code_point) {
    return in_ranges(unicode_tables::case_ignorable_ranges(), code_point);
}

// Final_Sigma (SpecialCasing): a cased letter comes before the sigma and none
// after it, looking past case-ignorable characters on both sides. `begin` and
// `end` are the sigma's units.
bool is_final_sigma(std::wstring_view text, size_t begin, size_t end) {
    bool cased_before = false;
    for (size_t index = begin; index > 0;) {
        const char32_t code_point = decode_before(text, index);
        if (!is_case_ignorable(code_point)) {
            cased_before = is_cased(code_point);
            break;
        }
    }
    if (!cased_before)
        return false;
    for (size_t index = end; index < text.size();) {
        const char32_t code_point = decode_at(text, index);
        if (!is_case_ignorable(code_point))
            return !is_cased(code_point);
    }
    return true;
}

} // namespace

char32_t next_code_point(std::wstring_view text, size_t& index) {
    if (index >= text.size()) {
        throw std::out_of_range("next_code_point: index is past the end of the text");
    }
    return decode_at(text, index);
}

// Values beyond U+10FFFF cannot be written in UTF-16 and become U+FFFD; lone
// surrogate values are written as the single unit they are.
void append_code_point(std::wstring& out, char32_t code_point) {
    if (code_point < FIRST_SUPPLEMENTARY) {
        out.push_back(static_cast<wchar_t>(code_point));
    } else if (code_point <= MAX_CODE_POINT) {
        const char32_t offset = code_point - FIRST_SUPPLEMENTARY;
        out.push_back(static_cast<wchar_t>(HIGH_SURROGATE_FIRST + (offset >> 10)));
        out.push_back(static_cast<wchar_t>(LOW_SURROGATE_FIRST + (offset & 0x3FF)));
    } else {
        out.push_back(static_cast<wchar_t>(REPLACEMENT_CHARACTER));
    }
}

bool is_white_space(char32_t code_point) {
    if (code_point < ASCII_END) {
        return code_point == U' ' || (code_point >= U'\t' && code_point <= U'\r');
    }
    return in_ranges(unicode_tables::white_space_ranges(), code_point);
}

bool is_word_character(char32_t code_point) {
    if (code_point < ASCII_END) {
        return code_point == U'_' || is_ascii_alphanumeric(code_point);
    }
    return in_ranges(unicode_tables::word_character_ranges(), code_point);
}

std::wstring trim_white_space(std::wstring_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        size_t next = begin;
        if (!is_white_space(decode_at(text, next))) {
            break;
        }
        begin = next;
    }
    size_t end = text.size();
    while (end > begin) {
        size_t previous = end;
        if (!is_white_space(decode_before(text, previous))) {
            break;
        }
        end = previous;
    }
    return std::wstring(text.substr(begin, end - begin));
}

std::wstring to_lower_full(std::wstring_view text) {
    std::wstring lowered;
    lowered.reserve(text.size());
    const CaseTables tables = lower_case_tables();
    size_t index = 0;
    while (index < text.size()) {
        const char32_t unit = unit_at(text, index);
        if (unit < ASCII_END) {
            lowered.push_back(static_cast<wchar_t>(ascii_to_lower(unit)));
            ++index;
            continue;
        }
        const size_t start = index;
        const char32_t code_point = decode_at(text, index);
        if (code_point == CAPITAL_SIGMA && is_final_sigma(text, start, index)) {
            lowered.push_back(static_cast<wchar_t>(FINAL_SMALL_SIGMA));
            continue;
        }
        char32_t single = 0;
        const std::u32string_view mapped = map_code_point(tables, code_point, single);
        if (mapped.empty()) {
            // Unchanged characters keep their exact units, lone surrogates included.
            lowered.append(text.substr(start, index - start));
        } else {
            for (const char32_t mapped_code_point : mapped) {
                append_code_point(lowered, mapped_code_point);
            }
        }
    }
    return lowered;
}

std::u32string case_fold_full(std::wstring_view text) {
    std::u32string folded;
    folded.reserve(text.size());
    const CaseTables tables = case_fold_tables();
    size_t index = 0;
    while (index < text.size()) {
        const char32_t unit = unit_at(text, index);
        if (unit < ASCII_END) {
            folded.push_back(ascii_to_lower(unit));
            ++index;
            continue;
        }
        const char32_t code_point = decode_at(text, index);
        char32_t single = 0;
        const std::u32string_view mapped = map_code_point(tables, code_point, single);
        if (mapped.empty()) {
            folded.push_back(code_point);
        } else {
            folded.append(mapped);
        }
    }
    return folded;
}

wchar_t upper_case_unit(wchar_t unit) {
    const char32_t value = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(unit));
    if (value < ASCII_END)
        return value >= U'a' && value <= U'z' ? static_cast<wchar_t>(value - (U'a' - U'A')) : unit;
    const std::span<const CaseRun> runs = unicode_tables::unit_upper_case_runs();
    const auto run_after = std::upper_bound(
        runs.begin(), runs.end(), value,
        [](char32_t code_point, const CaseRun& run) { return code_point < run.first; });
    if (run_after == runs.begin())
        return unit;
    const CaseRun& run = *std::prev(run_after);
    if (value > run.last || (value - run.first) % run.stride != 0)
        return unit;
    return static_cast<wchar_t>(static_cast<std::int64_t>(value) + run.delta);
}

void append_utf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

namespace {

// The code point of the UTF-8 sequence at bytes[index] and its length;
// nothing when no well-formed sequence starts there (RFC 3629, section 4).
std::optional<std::pair<char32_t, size_t>> utf8_sequence_at(std::string_view bytes, size_t index) {
    const auto lead = static_cast<unsigned char>(bytes[index]);
    if (lead < 0x80)
        return std::pair<char32_t, size_t>{lead, 1};
    const size_t length = (lead >> 5) == 0x6    ? 2
                          : (lead >> 4) == 0xE  ? 3
                          : (lead >> 3) == 0x1E ? 4
                                                : 0;
    if (length == 0 || index + length > bytes.size())
        return std::nullopt;
    char32_t code_point = lead & (0x7F >> length);
    for (size_t at = 1; at < length; ++at) {
        const auto next = static_cast<unsigned char>(bytes[index + at]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        code_point = (code_point << 6) | (next & 0x3F);
    }
    static constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code_point < SMALLEST[length] || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF))
        return std::nullopt;
    return std::pair<char32_t, size_t>{code_point, length};
}

} // namespace

std::optional<std::wstring> decode_utf8(std::string_view bytes) {
    std::wstring text;
    for (size_t index = 0; index < bytes.size();) {
        const auto sequence = utf8_sequence_at(bytes, index);
        if (!sequence)
            return std::nullopt;
        append_code_point(text, sequence->first);
        index += sequence->second;
    }
    return text;
}

std::wstring decode_utf8_or_replace(std::string_view bytes) {
    std::wstring text;
    for (size_t index = 0; index < bytes.size();) {
        const auto sequence = utf8_sequence_at(bytes, index);
        append_code_point(text, sequence ? sequence->first : U'\uFFFD');
        index += sequence ? sequence->second : 1;
    }
    return text;
}
