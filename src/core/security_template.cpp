#include "core/security_template.h"
#include "text/counted_noun.h"

#include "registry_data/errors.h"
#include "registry_data/reg_file.h"
#include "registry_data/start_types.h"
#include "text/registry_name.h"
#include "text/unicode_text.h"

#include <set>

namespace {

constexpr std::wstring_view SERVICE_SECTION = L"Service General Setting";

bool is_template_mode(std::uint32_t start) {
    return start >= 2 && start <= 4;
}

bool has_line_break(std::wstring_view name) {
    for (wchar_t c : name)
        if (c == L'\r' || c == L'\n' || c == L'\0')
            return true;
    return false;
}

// Why the service cannot be written, or nothing when it can.
std::optional<std::wstring> refusal_reason(const TemplateServiceStart& service) {
    if (has_line_break(service.name))
        return L"a line break in its name";
    if (!service.start)
        return L"no start type";
    if (!is_template_mode(*service.start))
        return format_start_value(WholeNumber::from_unsigned(*service.start));
    if (service.delayed && *service.start == 2)
        return L"Automatic (Delayed Start)";
    return std::nullopt;
}

std::wstring quoted(std::wstring_view text) {
    std::wstring out = L"\"";
    for (wchar_t c : text) {
        out += c;
        if (c == L'"')
            out += L'"';
    }
    return out + L"\"";
}

void append_utf16le(std::string& out, std::wstring_view text) {
    for (wchar_t c : text) {
        auto unit = static_cast<std::uint32_t>(c);
        if (unit > 0xFFFF) { // 32-bit wchar_t: write the surrogate pair
            unit -= 0x10000;
            append_utf16le(out, std::wstring{static_cast<wchar_t>(0xD800 + (unit >> 10)),
                                             static_cast<wchar_t>(0xDC00 + (unit & 0x3FF))});
            continue;
        }
        out += static_cast<char>(unit & 0xFF);
        out += static_cast<char>(unit >> 8);
    }
}

std::wstring utf8_to_wide(std::string_view bytes) {
    std::optional<std::wstring> text = decode_utf8(bytes);
    if (!text)
        throw AppError(L"the file is neither UTF-16 with its byte-order mark nor UTF-8");
    return std::move(*text);
}

std::wstring decode_template(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<std::uint8_t>(bytes[0]) == 0xFF &&
        static_cast<std::uint8_t>(bytes[1]) == 0xFE)
        return decode_reg_file_bytes(bytes);
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    return utf8_to_wide(bytes);
}

std::wstring_view trim_blanks(std::wstring_view text) {
    while (!text.empty() && (text.front() == L' ' || text.front() == L'\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\t' || text.back() == L'\r'))
        text.remove_suffix(1);
    return text;
}

// A quoted field ("" inside stands for one quote) or a bare one, up to the next comma.
std::optional<std::wstring> take_field(std::wstring_view& rest) {
    rest = trim_blanks(rest);
    std::wstring field;
    if (!rest.empty() && rest.front() == L'"') {
        size_t index = 1;
        for (;; ++index) {
            if (index >= rest.size())
                return std::nullopt; // no closing quote
            if (rest[index] == L'"') {
                if (index + 1 < rest.size() && rest[index + 1] == L'"') {
                    field += L'"';
                    ++index;
                    continue;
                }
                break;
            }
            field += rest[index];
        }
        rest.remove_prefix(index + 1);
        rest = trim_blanks(rest);
    } else {
        size_t comma = rest.find(L',');
        field = std::wstring(trim_blanks(rest.substr(0, comma)));
        rest.remove_prefix(comma == std::wstring_view::npos ? rest.size() : comma);
    }
    if (!rest.empty()) {
        if (rest.front() != L',')
            return std::nullopt;
        rest.remove_prefix(1);
    }
    return field;
}

std::wstring line_error(size_t line_number, std::wstring_view reason) {
    return L"line " + std::to_wstring(line_number) + L" of the template " + std::wstring(reason);
}

TemplateService parse_service_line(std::wstring_view line, size_t line_number) {
    std::wstring_view rest = line;
    std::optional<std::wstring> name = take_field(rest);
    std::optional<std::wstring> mode = name ? take_field(rest) : std::nullopt;
    if (!name || !mode || name->empty())
        throw AppError(line_error(line_number, L"is not \"Name\",Mode,\"\""));
    std::optional<WholeNumber> number = parse_signed_whole_number(*mode);
    std::optional<std::uint32_t> value = number ? number->to_dword() : std::nullopt;
    if (!value || !is_template_mode(*value))
        throw AppError(line_error(line_number, L"gives " + *name + L" the startup mode \"" + *mode +
                                                   L"\"; only 2, 3 and 4 exist there"));
    return TemplateService{*name, *value};
}

} // namespace

std::string security_template_bytes(const std::vector<TemplateServiceStart>& services) {
    std::wstring refused;
    for (const TemplateServiceStart& service : services)
        if (std::optional<std::wstring> reason = refusal_reason(service))
            refused += (refused.empty() ? L"" : L", ") + service.name + L" (" + *reason + L")";
    if (!refused.empty())
        throw AppError(L"A Group Policy security template holds only Automatic (2), Manual (3) "
                       L"and Disabled (4) start types; the template was not written. Not "
                       L"possible there: " +
                       refused + L".");
    std::wstring text = L"[Unicode]\r\nUnicode=yes\r\n[Version]\r\nsignature=\"$CHICAGO$\"\r\n"
                        L"Revision=1\r\n[Service General Setting]\r\n";
    for (const TemplateServiceStart& service : services)
        text += quoted(service.name) + L"," + std::to_wstring(*service.start) + L",\"\"\r\n";
    std::string bytes = "\xFF\xFE";
    append_utf16le(bytes, text);
    return bytes;
}

TemplateChoice services_a_template_can_hold(const std::vector<TemplateServiceStart>& services) {
    TemplateChoice choice;
    for (const TemplateServiceStart& service : services) {
        if (std::optional<std::wstring> reason = refusal_reason(service))
            choice.left_out.push_back(service.name + L" (" + *reason + L")");
        else
            choice.kept.push_back(service);
    }
    return choice;
}

TemplateOfAll template_of_all_it_can_hold(const std::vector<TemplateServiceStart>& services) {
    TemplateChoice choice = services_a_template_can_hold(services);
    if (choice.kept.empty() && !choice.left_out.empty())
        security_template_bytes(services); // throws, naming every service
    return TemplateOfAll{security_template_bytes(choice.kept), choice.kept.size(),
                         std::move(choice.left_out)};
}

std::wstring left_out_text(const std::vector<std::wstring>& left_out) {
    std::wstring text =
        L"Left out " + counted_services(left_out.size()) + L" a template cannot hold: ";
    for (size_t index = 0; index < left_out.size(); ++index)
        text += (index ? L", " : L"") + left_out[index];
    return text + L".";
}

std::vector<TemplateService> parse_security_template(std::string_view bytes) {
    std::wstring text = decode_template(bytes);
    std::vector<TemplateService> services;
    std::set<std::wstring> seen;
    bool in_services = false;
    bool found_section = false;
    size_t line_number = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring_view line = trim_blanks(std::wstring_view(text).substr(start, end - start));
        start = end + 1;
        ++line_number;
        if (line.empty() || line.front() == L';')
            continue;
        if (line.front() == L'[') {
            if (line.back() != L']')
                throw AppError(line_error(line_number, L"opens a section without closing it"));
            std::wstring_view section = trim_blanks(line.substr(1, line.size() - 2));
            in_services = case_fold_full(section) == case_fold_full(SERVICE_SECTION);
            found_section = found_section || in_services;
            continue;
        }
        if (!in_services)
            continue;
        TemplateService service = parse_service_line(line, line_number);
        if (!seen.insert(registry_name_key(service.name)).second)
            throw AppError(line_error(line_number, L"names " + service.name + L" a second time"));
        services.push_back(std::move(service));
    }
    if (!found_section)
        throw AppError(L"the template has no [Service General Setting] section");
    return services;
}

bool is_security_template_name(std::wstring_view file_name) {
    return file_name.size() >= 4 &&
           case_fold_full(file_name.substr(file_name.size() - 4)) == case_fold_full(L".inf");
}
