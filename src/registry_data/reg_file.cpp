#include "registry_data/reg_file.h"

#include "registry_data/errors.h"
#include "text/unicode_text.h"

#include <array>
#include <optional>

namespace {

struct RootName {
    std::wstring_view short_name;
    std::wstring_view long_name;
};

constexpr std::array<RootName, 5> ROOT_NAMES = {{
    {L"HKLM", L"HKEY_LOCAL_MACHINE"},
    {L"HKCU", L"HKEY_CURRENT_USER"},
    {L"HKCR", L"HKEY_CLASSES_ROOT"},
    {L"HKU", L"HKEY_USERS"},
    {L"HKCC", L"HKEY_CURRENT_CONFIG"},
}};

bool is_blank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

std::wstring_view trim_blanks(std::wstring_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::wstring_view trim_leading_blanks(std::wstring_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    return text;
}

// CR LF, a lone LF and a lone CR each end a line, as the reg tool's import
// reads them: a line that looks like a comment in one editor can hold a
// section for the import, so the reader must see what the import sees.
std::vector<std::wstring_view> split_lines(std::wstring_view text) {
    std::vector<std::wstring_view> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == L'\r' && start < text.size() && text[start] == L'\n')
            ++start;
    }
}

} // namespace

std::optional<std::wstring> key_cut_by_line_break(std::wstring_view text) {
    const std::vector<std::wstring_view> lines = split_lines(text);
    for (size_t index = 0; index < lines.size(); ++index) {
        const std::wstring_view line = lines[index];
        if (line.empty() || line.front() != L'[' || line.back() == L']')
            continue;
        std::wstring key(line.substr(1));
        // The name goes on up to the line that closes the section.
        for (size_t next = index + 1; next < lines.size(); ++next) {
            std::wstring_view rest = lines[next];
            const bool closes = !rest.empty() && rest.back() == L']';
            if (closes)
                rest.remove_suffix(1);
            key += L'\n';
            key += rest;
            if (closes)
                break;
        }
        return key;
    }
    return std::nullopt;
}

namespace {

class LineError {
  public:
    LineError(size_t line_number, std::wstring reason)
        : line_number_(line_number), reason_(std::move(reason)) {}
    [[noreturn]] void raise() const {
        throw AppError(L"line " + std::to_wstring(line_number_) + L" cannot be read: " + reason_);
    }

  private:
    size_t line_number_;
    std::wstring reason_;
};

std::optional<unsigned> hex_digit(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return static_cast<unsigned>(c - L'0');
    if (c >= L'a' && c <= L'f')
        return static_cast<unsigned>(c - L'a' + 10);
    if (c >= L'A' && c <= L'F')
        return static_cast<unsigned>(c - L'A' + 10);
    return std::nullopt;
}

// 1 to max_digits hex digits, nothing else.
std::optional<std::uint32_t> parse_hex_number(std::wstring_view text, size_t max_digits) {
    if (text.empty() || text.size() > max_digits)
        return std::nullopt;
    std::uint32_t value = 0;
    for (wchar_t c : text) {
        std::optional<unsigned> digit = hex_digit(c);
        if (!digit)
            return std::nullopt;
        value = value * 16 + *digit;
    }
    return value;
}

// "00,1f,ff": comma-separated bytes of one or two hex digits; blanks allowed
// around each; empty text is no bytes.
std::optional<std::vector<std::uint8_t>> parse_hex_bytes(std::wstring_view text) {
    std::vector<std::uint8_t> bytes;
    text = trim_blanks(text);
    if (text.empty())
        return bytes;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(L',', start);
        std::wstring_view item = trim_blanks(text.substr(start, comma - start));
        std::optional<std::uint32_t> byte = parse_hex_number(item, 2);
        if (!byte)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(*byte));
        if (comma == std::wstring_view::npos)
            return bytes;
        start = comma + 1;
    }
}

// Reads a quoted string starting at text[0] == '"', undoing the .reg escapes
// (\\, \", and the \n and \r some exporters write). Returns the text and moves
// past the closing quote, or nothing when the quote never closes.
std::optional<std::wstring> read_quoted(std::wstring_view text, size_t& position) {
    std::wstring out;
    size_t index = position + 1;
    while (index < text.size()) {
        wchar_t c = text[index];
        if (c == L'"') {
            position = index + 1;
            return out;
        }
        if (c == L'\\' && index + 1 < text.size()) {
            wchar_t next = text[index + 1];
            if (next == L'\\' || next == L'"')
                out += next;
            else if (next == L'n')
                out += L'\n';
            else if (next == L'r')
                out += L'\r';
            else {
                out += c; // an unknown escape stays as written
                out += next;
            }
            index += 2;
            continue;
        }
        out += c;
        ++index;
    }
    return std::nullopt;
}

void append_le(std::vector<std::uint8_t>& bytes, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
}

// The part after "=" of a value line (continuations already joined).
void parse_value_data(std::wstring_view data, RegFileValue& value, size_t line_number) {
    data = trim_blanks(data);
    if (data == L"-") {
        value.removed = true;
        return;
    }
    if (!data.empty() && data.front() == L'"') {
        size_t position = 0;
        std::optional<std::wstring> text = read_quoted(data, position);
        if (!text || !trim_blanks(data.substr(position)).empty())
            LineError(line_number, L"the quoted value data does not end with a quote").raise();
        value.type = reg_type::sz;
        value.data = reg_sz_bytes(*text);
        return;
    }
    constexpr std::wstring_view dword_prefix = L"dword:";
    if (data.substr(0, dword_prefix.size()) == dword_prefix) {
        std::optional<std::uint32_t> number = parse_hex_number(data.substr(dword_prefix.size()), 8);
        if (!number)
            LineError(line_number, L"\"dword:\" is not followed by 1 to 8 hex digits").raise();
        value.type = reg_type::dword;
        append_le(value.data, *number, 4);
        return;
    }
    constexpr std::wstring_view hex_prefix = L"hex";
    if (data.substr(0, hex_prefix.size()) != hex_prefix)
        LineError(line_number, L"the value data is not a string, dword: or hex data").raise();
    std::wstring_view rest = data.substr(hex_prefix.size());
    value.type = reg_type::binary;
    if (!rest.empty() && rest.front() == L'(') {
        size_t close = rest.find(L')');
        std::optional<std::uint32_t> type = close == std::wstring_view::npos
                                                ? std::nullopt
                                                : parse_hex_number(rest.substr(1, close - 1), 8);
        if (!type)
            LineError(line_number, L"\"hex(\" is not followed by a hex type and \")\"").raise();
        value.type = *type;
        rest.remove_prefix(close + 1);
    }
    if (rest.empty() || rest.front() != L':')
        LineError(line_number, L"\"hex\" is not followed by \":\"").raise();
    std::optional<std::vector<std::uint8_t>> bytes = parse_hex_bytes(rest.substr(1));
    if (!bytes)
        LineError(line_number, L"the hex data is not a list of bytes").raise();
    value.data = std::move(*bytes);
}

// A trailing backslash (blanks after it allowed) continues hex data on the
// next line; returns the joined data and moves line_index to its last line.
std::wstring join_continuations(const std::vector<std::wstring_view>& lines, size_t& line_index,
                                std::wstring_view first) {
    std::wstring joined(first);
    for (;;) {
        std::wstring_view trimmed = trim_blanks(joined);
        bool is_hex = trim_leading_blanks(joined).substr(0, 3) == L"hex";
        if (!is_hex || trimmed.empty() || trimmed.back() != L'\\' || line_index + 1 >= lines.size())
            return joined;
        joined.resize(static_cast<size_t>(trimmed.data() - joined.data()) + trimmed.size() - 1);
        ++line_index;
        joined += trim_leading_blanks(lines[line_index]);
    }
}

RegFileSection parse_section_line(std::wstring_view line, size_t line_number) {
    std::wstring_view trimmed = trim_blanks(line);
    if (trimmed.size() < 2 || trimmed.back() != L']')
        LineError(line_number, L"the key line does not end with \"]\"").raise();
    RegFileSection section;
    std::wstring_view key = trimmed.substr(1, trimmed.size() - 2);
    if (!key.empty() && key.front() == L'-') {
        section.removed = true;
        key.remove_prefix(1);
    }
    section.key = std::wstring(key);
    return section;
}

RegFileValue parse_value_line(const std::vector<std::wstring_view>& lines, size_t& line_index) {
    size_t line_number = line_index + 1;
    std::wstring_view line = trim_leading_blanks(lines[line_index]);
    RegFileValue value;
    size_t position = 0;
    if (line.front() == L'@') {
        position = 1;
    } else {
        std::optional<std::wstring> name = read_quoted(line, position);
        if (!name)
            LineError(line_number, L"the value name does not end with a quote").raise();
        value.name = std::move(*name);
    }
    std::wstring_view after_name = trim_leading_blanks(line.substr(position));
    if (after_name.empty() || after_name.front() != L'=')
        LineError(line_number, L"the value name is not followed by \"=\"").raise();
    std::wstring data = join_continuations(lines, line_index, after_name.substr(1));
    parse_value_data(data, value, line_number);
    return value;
}

} // namespace

std::wstring decode_reg_file_bytes(std::string_view bytes) {
    if (bytes.empty())
        throw AppError(L"the file is empty");
    if (bytes.size() < 2 || static_cast<std::uint8_t>(bytes[0]) != 0xFF ||
        static_cast<std::uint8_t>(bytes[1]) != 0xFE)
        throw AppError(L"the file does not start with the UTF-16 byte-order mark");
    if (bytes.size() % 2 != 0)
        throw AppError(L"the file ends in the middle of a character");
    std::wstring text;
    text.reserve((bytes.size() - 2) / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<wchar_t>(static_cast<std::uint8_t>(bytes[i]) |
                                     (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    return text;
}

RegFile parse_reg_text(std::wstring_view text) {
    std::vector<std::wstring_view> lines = split_lines(text);
    if (lines.empty() || trim_blanks(lines[0]) != REG_FILE_HEADER)
        throw AppError(L"the first line is not \"" + std::wstring(REG_FILE_HEADER) + L"\"");
    RegFile file;
    for (size_t index = 1; index < lines.size(); ++index) {
        std::wstring_view line = trim_leading_blanks(lines[index]);
        if (line.empty() || line.front() == L';')
            continue;
        if (line.front() == L'[') {
            file.sections.push_back(parse_section_line(line, index + 1));
            continue;
        }
        if (line.front() != L'"' && line.front() != L'@')
            LineError(index + 1, L"it is neither a key, a value nor a comment").raise();
        if (file.sections.empty())
            LineError(index + 1, L"a value comes before any key").raise();
        file.sections.back().values.push_back(parse_value_line(lines, index));
    }
    return file;
}

RegFile parse_reg_file_bytes(std::string_view bytes) {
    return parse_reg_text(decode_reg_file_bytes(bytes));
}

std::wstring long_root_key_name(std::wstring_view root_short, std::wstring_view subkey) {
    std::wstring root(root_short);
    for (const RootName& name : ROOT_NAMES)
        if (same_registry_name(name.short_name, root_short))
            root = name.long_name;
    return subkey.empty() ? root : root + L"\\" + std::wstring(subkey);
}

const RegFileSection* find_section(const RegFile& file, std::wstring_view key) {
    for (const RegFileSection& section : file.sections)
        if (!section.removed && same_registry_name(section.key, key))
            return &section;
    return nullptr;
}

const RegFileValue* find_value(const RegFileSection& section, std::wstring_view name) {
    for (const RegFileValue& value : section.values)
        if (!value.removed && same_registry_name(value.name, name))
            return &value;
    return nullptr;
}

std::wstring reg_value_line_start(std::wstring_view name) {
    if (name.empty())
        return L"@=";
    std::wstring line = L"\"";
    for (wchar_t c : name) {
        if (c == L'\\' || c == L'"')
            line += L'\\';
        line += c;
    }
    return line + L"\"=";
}

std::vector<std::uint8_t> reg_sz_bytes(std::wstring_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (wchar_t c : text)
        append_le(bytes, static_cast<std::uint32_t>(c), 2);
    append_le(bytes, 0, 2);
    return bytes;
}
