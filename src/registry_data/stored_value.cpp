#include "registry_data/stored_value.h"

#include <vector>

namespace {

std::uint32_t little_endian_32(const std::vector<std::uint8_t>& b) {
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
           std::uint32_t{b[3]} << 24;
}

std::uint64_t little_endian_64(const std::vector<std::uint8_t>& b) {
    std::uint64_t number = 0;
    for (size_t index = 8; index-- > 0;)
        number = number << 8 | b[index];
    return number;
}

// One wchar_t per UTF-16 unit (as the registry holds it); an odd trailing
// byte belongs to no unit.
std::wstring utf16_units(const std::vector<std::uint8_t>& bytes) {
    std::wstring units;
    units.reserve(bytes.size() / 2);
    for (size_t index = 0; index + 1 < bytes.size(); index += 2)
        units += static_cast<wchar_t>(bytes[index] | bytes[index + 1] << 8);
    return units;
}

std::wstring text_up_to_nul(const std::vector<std::uint8_t>& bytes) {
    std::wstring units = utf16_units(bytes);
    const size_t nul = units.find(L'\0');
    if (nul != std::wstring::npos)
        units.resize(nul);
    return units;
}

std::wstring quoted_list(const std::vector<std::uint8_t>& bytes) {
    const std::wstring units = utf16_units(bytes);
    std::wstring text;
    size_t start = 0;
    while (start < units.size()) {
        size_t end = units.find(L'\0', start);
        if (end == std::wstring::npos)
            end = units.size();
        if (end == start)
            break; // the empty string ends the list
        if (!text.empty())
            text += L", ";
        text += L'"' + units.substr(start, end - start) + L'"';
        start = end + 1;
    }
    return text;
}

bool is_text_type(std::uint32_t type) {
    return type == stored_type::sz || type == stored_type::expand_sz || type == stored_type::link;
}

std::optional<WholeNumber> whole_number_from_ascii(const std::vector<std::uint8_t>& bytes) {
    std::wstring text;
    for (std::uint8_t byte : bytes) {
        if (byte >= 0x80)
            return std::nullopt;
        text += static_cast<wchar_t>(byte);
    }
    return parse_signed_whole_number(text);
}

} // namespace

std::wstring hex_bytes(const std::vector<std::uint8_t>& bytes) {
    static constexpr wchar_t DIGITS[] = L"0123456789abcdef";
    std::wstring text;
    text.reserve(bytes.size() * 3);
    for (std::uint8_t byte : bytes) {
        if (!text.empty())
            text += L' ';
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 0x0F];
    }
    return text;
}

std::wstring stored_value_text(const StoredValue& value) {
    if (value.type == stored_type::dword && value.bytes.size() == 4)
        return std::to_wstring(little_endian_32(value.bytes));
    if (value.type == stored_type::qword && value.bytes.size() == 8)
        return std::to_wstring(little_endian_64(value.bytes));
    if (is_text_type(value.type))
        return text_up_to_nul(value.bytes);
    if (value.type == stored_type::multi_sz)
        return quoted_list(value.bytes);
    return hex_bytes(value.bytes);
}

std::wstring stored_value_text(const StoredValue& value, size_t max_chars) {
    std::wstring text = stored_value_text(value);
    if (text.size() > max_chars)
        text = text.substr(0, max_chars > 0 ? max_chars - 1 : 0) + L"\u2026";
    return text;
}

std::wstring held_text(const std::optional<StoredValue>& value) {
    return value ? stored_value_text(*value, 40) : std::wstring(L"(no value)");
}

std::optional<WholeNumber> stored_whole_number(const StoredValue& value) {
    if (value.type == stored_type::dword && value.bytes.size() == 4)
        return WholeNumber::from_unsigned(little_endian_32(value.bytes));
    if (value.type == stored_type::qword && value.bytes.size() == 8)
        return WholeNumber::from_unsigned(little_endian_64(value.bytes));
    if (is_text_type(value.type))
        return parse_signed_whole_number(text_up_to_nul(value.bytes));
    if (value.type == stored_type::multi_sz)
        return std::nullopt;
    return whole_number_from_ascii(value.bytes);
}

std::wstring stored_type_name(std::uint32_t type) {
    switch (type) {
    case stored_type::none:
        return L"REG_NONE";
    case stored_type::sz:
        return L"REG_SZ";
    case stored_type::expand_sz:
        return L"REG_EXPAND_SZ";
    case stored_type::binary:
        return L"REG_BINARY";
    case stored_type::dword:
        return L"REG_DWORD";
    case stored_type::multi_sz:
        return L"REG_MULTI_SZ";
    case stored_type::qword:
        return L"REG_QWORD";
    case stored_type::dword_big_endian:
        return L"REG_DWORD_BIG_ENDIAN";
    case stored_type::link:
        return L"REG_LINK";
    case stored_type::resource_list:
        return L"REG_RESOURCE_LIST";
    case stored_type::full_resource_descriptor:
        return L"REG_FULL_RESOURCE_DESCRIPTOR";
    case stored_type::resource_requirements_list:
        return L"REG_RESOURCE_REQUIREMENTS_LIST";
    default:
        return L"registry type " + std::to_wstring(type);
    }
}
