#include "core/table_text.h"

#include "text/unicode_text.h"

namespace {

constexpr char UTF8_BYTE_ORDER_MARK[] = "\xEF\xBB\xBF";

// What a spreadsheet takes for the start of a formula when a cell begins with
// it (OWASP, "CSV Injection"): a service's description or image path is
// written by whoever installed it, and must not run when the file is opened.
constexpr std::wstring_view FORMULA_STARTS = L"=+-@\t\r";

std::wstring on_one_line(std::wstring_view field) {
    std::wstring out(field);
    for (wchar_t& c : out)
        if (c == L'\t' || c == L'\r' || c == L'\n')
            c = L' ';
    return out;
}

bool is_surrogate(char32_t code_point) {
    return code_point >= 0xD800 && code_point <= 0xDFFF;
}

} // namespace

std::wstring tab_separated_text(const TextRows& rows) {
    std::wstring text;
    for (const auto& row : rows) {
        for (size_t index = 0; index < row.size(); ++index) {
            if (index > 0)
                text += L'\t';
            text += on_one_line(row[index]);
        }
        text += L"\r\n";
    }
    return text;
}

bool spreadsheet_would_run(std::wstring_view field) {
    return !field.empty() && FORMULA_STARTS.find(field.front()) != std::wstring_view::npos;
}

std::wstring csv_field(std::wstring_view field_given) {
    const std::wstring field = spreadsheet_would_run(field_given) ? L"'" + std::wstring(field_given)
                                                                  : std::wstring(field_given);
    if (field.find_first_of(L",\"\r\n") == std::wstring::npos)
        return field;
    std::wstring quoted = L"\"";
    for (wchar_t c : field) {
        if (c == L'"')
            quoted += L'"';
        quoted += c;
    }
    quoted += L'"';
    return quoted;
}

std::wstring csv_text(const TextRows& rows) {
    std::wstring text;
    for (const auto& row : rows) {
        for (size_t index = 0; index < row.size(); ++index) {
            if (index > 0)
                text += L',';
            text += csv_field(row[index]);
        }
        text += L"\r\n";
    }
    return text;
}

std::string utf8_from_utf16(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t index = 0; index < text.size();) {
        char32_t code_point = next_code_point(text, index);
        append_utf8(out, is_surrogate(code_point) ? char32_t{0xFFFD} : code_point);
    }
    return out;
}

std::string utf8_file_bytes(std::wstring_view text) {
    return UTF8_BYTE_ORDER_MARK + utf8_from_utf16(text);
}

std::string csv_file_bytes(const TextRows& rows) {
    return utf8_file_bytes(csv_text(rows));
}
