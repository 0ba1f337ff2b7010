#include "core/value_change_words.h"

#include "core/change_texts.h"
#include "registry_data/start_types.h"
#include "registry_data/stored_value.h"

#include <algorithm>

namespace {

constexpr std::wstring_view ARROW = L" \u2192 ";

unsigned unit_at(const std::vector<std::uint8_t>& bytes, size_t unit) {
    return static_cast<unsigned>(bytes[unit * 2] | bytes[unit * 2 + 1] << 8);
}

bool is_single_string_type(std::uint32_t type) {
    return type == stored_type::sz || type == stored_type::expand_sz || type == stored_type::link;
}

std::wstring counted_bytes(size_t count) {
    return std::to_wstring(count) + (count == 1 ? L" byte" : L" bytes");
}

std::wstring bytes_and_type(const std::optional<StoredValue>& value) {
    if (!value)
        return L"(no value)";
    return counted_bytes(value->bytes.size()) + L", " + stored_type_name(value->type);
}

// The 1-based position of the first byte that differs between two equally long values.
size_t first_differing_byte(const StoredValue& now, const StoredValue& in_file) {
    const auto [left, right] =
        std::mismatch(now.bytes.begin(), now.bytes.end(), in_file.bytes.begin());
    return static_cast<size_t>(left - now.bytes.begin()) + 1;
}

std::wstring bytes_words(const std::optional<StoredValue>& now,
                         const std::optional<StoredValue>& in_file) {
    if (!now || !in_file || now->type != in_file->type)
        return bytes_and_type(now) + std::wstring(ARROW) + bytes_and_type(in_file);
    const std::wstring type = stored_type_name(now->type);
    if (now->bytes.size() != in_file->bytes.size())
        return std::to_wstring(now->bytes.size()) + std::wstring(ARROW) +
               counted_bytes(in_file->bytes.size()) + L", " + type;
    return counted_bytes(now->bytes.size()) + L", " + type + L", other bytes from byte " +
           std::to_wstring(first_differing_byte(*now, *in_file)) + L" on";
}

} // namespace

bool text_shows_bytes_exactly(const StoredValue& value) {
    const std::vector<std::uint8_t>& bytes = value.bytes;
    const bool single = is_single_string_type(value.type);
    if (!single && value.type != stored_type::multi_sz)
        return true; // a number of its length, or hex: every byte either way
    if (bytes.size() % 2 != 0 || bytes.size() < 2)
        return false;
    const size_t units = bytes.size() / 2;
    if (unit_at(bytes, units - 1) != 0)
        return false;
    if (single) {
        for (size_t unit = 0; unit + 1 < units; ++unit)
            if (unit_at(bytes, unit) == 0)
                return false;
        return true;
    }
    // A list: each item non-empty and ended by a NUL, then the empty item.
    if (units < 3 || unit_at(bytes, units - 2) != 0)
        return false;
    for (size_t unit = 0; unit + 2 < units; ++unit)
        if (unit_at(bytes, unit) == 0 && (unit == 0 || unit_at(bytes, unit - 1) == 0))
            return false;
    return true;
}

std::wstring value_change_words(std::wstring_view name, const std::optional<StoredValue>& now,
                                const std::optional<StoredValue>& in_file) {
    const std::wstring now_text = held_text_of(name, now);
    const std::wstring file_text = held_text_of(name, in_file);
    const bool exact = (!now || text_shows_bytes_exactly(*now)) &&
                       (!in_file || text_shows_bytes_exactly(*in_file));
    if (exact && now_text != file_text)
        return now_text + std::wstring(ARROW) + file_text;
    return bytes_words(now, in_file);
}

std::wstring deleted_start_words(std::wstring_view service,
                                 const std::optional<std::uint32_t>& start_in_manager) {
    std::wstring text = L"The file deletes the Start value of " + std::wstring(service) + L". ";
    if (start_in_manager)
        text += L"The Service Control Manager keeps using " +
                format_start_value(WholeNumber::from_unsigned(*start_in_manager)) +
                L" until Windows restarts. ";
    else
        text += L"The Service Control Manager does not know this service now. ";
    return text + L"After a restart the service has no Start value, which has no default: "
                  L"Windows documents no start type for a service without one.";
}
