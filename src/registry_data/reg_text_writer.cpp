#include "registry_data/reg_text_writer.h"

#include "registry_data/errors.h"

#include <cstdint>

namespace {

constexpr std::wstring_view LINE_END = L"\r\n";
// Hex data wraps once a line reaches this many characters (before the
// trailing backslash), continuing on a line indented by two blanks.
constexpr size_t HEX_LINE_LIMIT = 77;
constexpr std::wstring_view CONTINUATION = L"\\\r\n  ";

void refuse_unwritable(std::wstring_view text, std::wstring_view what) {
    if (text.find_first_of(std::wstring_view(L"\r\n\0", 3)) != std::wstring_view::npos)
        throw AppError(unwritable_name_message(what, text));
}

wchar_t hex_digit(unsigned value) {
    return static_cast<wchar_t>(value < 10 ? L'0' + value : L'a' + (value - 10));
}

void append_hex_byte(std::wstring& out, std::uint8_t byte) {
    out += hex_digit(byte >> 4);
    out += hex_digit(byte & 0xF);
}

std::wstring hex_number(std::uint32_t value, size_t min_digits) {
    std::wstring digits;
    do {
        digits.insert(digits.begin(), hex_digit(value & 0xF));
        value >>= 4;
    } while (value != 0);
    if (digits.size() < min_digits)
        digits.insert(0, min_digits - digits.size(), L'0');
    return digits;
}

std::uint32_t unit_at(const std::vector<std::uint8_t>& bytes, size_t unit) {
    return static_cast<std::uint32_t>(bytes[unit * 2] | (bytes[unit * 2 + 1] << 8));
}

// A REG_SZ is written as a quoted string only when the string form brings
// back exactly these bytes: whole UTF-16 units, one terminating NUL and no
// other, and no line break; anything else goes as hex(1).
bool is_plain_string(const RegFileValue& value) {
    const std::vector<std::uint8_t>& bytes = value.data;
    if (value.type != reg_type::sz || bytes.size() < 2 || bytes.size() % 2 != 0)
        return false;
    const size_t units = bytes.size() / 2;
    if (unit_at(bytes, units - 1) != 0)
        return false;
    for (size_t unit = 0; unit + 1 < units; ++unit) {
        const std::uint32_t c = unit_at(bytes, unit);
        if (c == 0 || c == L'\r' || c == L'\n')
            return false;
    }
    return true;
}

std::wstring quoted_string(const std::vector<std::uint8_t>& bytes) {
    std::wstring text = L"\"";
    for (size_t unit = 0; unit + 1 < bytes.size() / 2; ++unit) {
        const wchar_t c = static_cast<wchar_t>(unit_at(bytes, unit));
        if (c == L'\\' || c == L'"')
            text += L'\\';
        text += c;
    }
    return text + L"\"";
}

std::wstring dword_text(const std::vector<std::uint8_t>& bytes) {
    const std::uint32_t number = static_cast<std::uint32_t>(bytes[0]) | (bytes[1] << 8) |
                                 (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    return L"dword:" + hex_number(number, 8);
}

// "hex:" or "hex(N):" and the bytes, wrapped as the export wraps them: the
// first line counts from the start of the value's line.
std::wstring hex_text(const RegFileValue& value, size_t line_start_length) {
    std::wstring text = value.type == reg_type::binary
                            ? std::wstring(L"hex:")
                            : L"hex(" + hex_number(value.type, 1) + L"):";
    size_t line_length = line_start_length + text.size();
    for (size_t index = 0; index < value.data.size(); ++index) {
        append_hex_byte(text, value.data[index]);
        if (index + 1 == value.data.size())
            break;
        text += L',';
        line_length += 3;
        if (line_length >= HEX_LINE_LIMIT) {
            text += CONTINUATION;
            line_length = 2;
        }
    }
    return text;
}

} // namespace

std::wstring unwritable_name_message(std::wstring_view what, std::wstring_view name) {
    return std::wstring(what) +
           L" holds a line break or NUL character, which a .reg file cannot hold: " +
           std::wstring(name.substr(0, 200));
}

std::wstring reg_value_text(const RegFileValue& value) {
    refuse_unwritable(value.name, L"The value name");
    const std::wstring start = reg_value_line_start(value.name);
    std::wstring data;
    if (value.removed)
        data = L"-";
    else if (value.type == reg_type::dword && value.data.size() == 4)
        data = dword_text(value.data);
    else if (is_plain_string(value))
        data = quoted_string(value.data);
    else
        data = hex_text(value, start.size());
    return start + data + std::wstring(LINE_END);
}

std::wstring reg_section_text(const RegFileSection& section) {
    refuse_unwritable(section.key, L"The key path");
    std::wstring text =
        (section.removed ? L"[-" : L"[") + section.key + L"]" + std::wstring(LINE_END);
    if (!section.removed)
        for (const RegFileValue& value : section.values)
            text += reg_value_text(value);
    return text + std::wstring(LINE_END);
}

std::wstring reg_file_text(const RegFile& file) {
    std::wstring text =
        std::wstring(REG_FILE_HEADER) + std::wstring(LINE_END) + std::wstring(LINE_END);
    for (const RegFileSection& section : file.sections)
        text += reg_section_text(section);
    return text;
}

std::string reg_file_bytes(const RegFile& file) {
    const std::wstring text = reg_file_text(file);
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + text.size() * 2);
    for (wchar_t c : text) {
        const auto unit = static_cast<std::uint32_t>(c);
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>((unit >> 8) & 0xFF);
    }
    return bytes;
}
