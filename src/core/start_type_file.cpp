#include "core/start_type_file.h"
#include "text/counted_noun.h"

#include "registry_data/backup_naming.h"
#include "registry_data/errors.h"
#include "registry_data/reg_file.h"
#include "text/registry_name.h"
#include "text/display_text.h"
#include "text/unicode_text.h"

#include <unordered_map>

namespace {

constexpr std::wstring_view START_NAME = L"Start";
constexpr std::wstring_view DELAYED_NAME = L"DelayedAutostart";

const RegFileValue* value_named(const RegFileSection& section, std::wstring_view name) {
    for (const RegFileValue& value : section.values)
        if (!value.removed && same_registry_name(value.name, name))
            return &value;
    return nullptr;
}

void append_utf16le(std::string& out, std::wstring_view text) {
    auto unit = [&out](std::uint32_t value) {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>((value >> 8) & 0xFF);
    };
    for (wchar_t c : text) {
        const auto code = static_cast<std::uint32_t>(c);
        if (code > 0xFFFF) { // wchar_t holds whole code points where it is 32 bits wide
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            unit(code);
        }
    }
}

std::wstring dword_line(std::wstring_view name, std::uint32_t value) {
    constexpr wchar_t digits[] = L"0123456789abcdef";
    std::wstring line = reg_value_line_start(name) + L"dword:";
    for (int shift = 28; shift >= 0; shift -= 4)
        line += digits[(value >> shift) & 0xF];
    return line;
}

bool starts_with_name(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() &&
           same_registry_name(text.substr(0, prefix.size()), prefix);
}

// The service a section names, or nothing for a section of another key or of
// a service's subkey.
std::optional<std::wstring_view> service_of_section(std::wstring_view key) {
    if (!starts_with_name(key, SERVICES_SECTION_PREFIX))
        return std::nullopt;
    std::wstring_view service = key.substr(SERVICES_SECTION_PREFIX.size());
    if (service.empty() || service.find(L'\\') != std::wstring_view::npos)
        return std::nullopt;
    return service;
}

std::uint32_t dword_of(const RegFileValue& value, std::wstring_view service) {
    if (value.type != reg_type::dword || value.data.size() != 4)
        throw AppError(L"the " + value.name + L" value of " + std::wstring(service) +
                       L" is not a DWORD");
    return static_cast<std::uint32_t>(value.data[0]) |
           (static_cast<std::uint32_t>(value.data[1]) << 8) |
           (static_cast<std::uint32_t>(value.data[2]) << 16) |
           (static_cast<std::uint32_t>(value.data[3]) << 24);
}

void refuse_deletions(const RegFileSection& section, std::wstring_view service) {
    if (section.removed)
        throw AppError(L"the file deletes the key of " + std::wstring(service));
    for (const RegFileValue& value : section.values)
        if (value.removed && (same_registry_name(value.name, START_NAME) ||
                              same_registry_name(value.name, DELAYED_NAME)))
            throw AppError(L"the file deletes the " + value.name + L" value of " +
                           std::wstring(service));
}

bool differs(const ServiceStartType& in_file, const CurrentStartType& now) {
    if (now.start != in_file.start)
        return true;
    return in_file.delayed_autostart && now.delayed_autostart != in_file.delayed_autostart;
}

bool is_digit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Moves past count digits; false when there are fewer.
bool skip_digits(std::wstring_view text, size_t& position, size_t count) {
    for (size_t i = 0; i < count; ++i, ++position)
        if (position >= text.size() || !is_digit(text[position]))
            return false;
    return true;
}

bool is_timestamp_and_extension(std::wstring_view rest) {
    size_t position = 0;
    if (!skip_digits(rest, position, 8) || position >= rest.size() || rest[position++] != L'_' ||
        !skip_digits(rest, position, 6))
        return false;
    if (position < rest.size() && rest[position] == L'_') {
        ++position;
        const size_t digits_start = position;
        while (position < rest.size() && is_digit(rest[position]))
            ++position;
        if (position == digits_start)
            return false;
    }
    // File names: Windows tells them apart as the registry does names, each
    // unit upper-cased on its own.
    return same_registry_name(rest.substr(position), L".reg");
}

} // namespace

std::wstring saved_start_types_message(size_t count, std::wstring_view file) {
    return L"Saved the start types of all " + counted_services(count) + L": " + std::wstring(file);
}

std::vector<ServiceStartType> start_types_to_save(const std::vector<CurrentStartType>& now) {
    std::vector<ServiceStartType> entries;
    entries.reserve(now.size());
    for (const CurrentStartType& entry : now)
        if (entry.start && can_write_service_section(entry.service))
            entries.push_back(
                ServiceStartType{entry.service, *entry.start, entry.delayed_autostart});
    return entries;
}

std::wstring start_types_file_stem(std::wstring_view computer_name) {
    return L"StartTypes_" + make_safe_filename(computer_name);
}

bool is_start_types_file_of(std::wstring_view file_name, std::wstring_view computer_name) {
    const std::wstring stem = start_types_file_stem(computer_name) + L"_";
    // A file name, compared as Windows compares file names: like registry names.
    return file_name.size() > stem.size() &&
           same_registry_name(file_name.substr(0, stem.size()), stem) &&
           is_timestamp_and_extension(file_name.substr(stem.size()));
}

bool can_write_service_section(std::wstring_view service) {
    if (service.empty())
        return false;
    for (wchar_t c : service)
        if (c == L'\\' || c == L'\r' || c == L'\n' || c == L'\0')
            return false;
    return true;
}

std::optional<std::wstring> why_no_service_section(std::wstring_view service) {
    if (service.empty())
        return L"an empty name";
    if (service.find_first_of(std::wstring_view(L"\r\n\0", 3)) != std::wstring_view::npos)
        return L"a line break in its name";
    if (service.find(L'\\') != std::wstring_view::npos)
        return L"a backslash in its name";
    return std::nullopt;
}

std::vector<std::wstring> start_types_left_out(const std::vector<CurrentStartType>& now) {
    std::vector<std::wstring> left_out;
    for (const CurrentStartType& entry : now)
        if (entry.start)
            if (std::optional<std::wstring> why = why_no_service_section(entry.service))
                left_out.push_back(with_invisibles_shown(entry.service) + L" (" + *why + L")");
    return left_out;
}

std::wstring start_types_left_out_text(const std::vector<std::wstring>& left_out) {
    std::wstring text =
        L"Left out " + counted_services(left_out.size()) + L" a .reg file cannot hold: ";
    for (size_t index = 0; index < left_out.size(); ++index)
        text += (index ? L", " : L"") + left_out[index];
    return text + L".";
}

std::string write_start_types_reg(const std::vector<ServiceStartType>& services) {
    std::wstring text;
    // About 100 characters per service: one allocation for the whole text.
    text.reserve(64 + services.size() * (SERVICES_SECTION_PREFIX.size() + 96));
    text += REG_FILE_HEADER;
    text += L"\r\n\r\n";
    for (const ServiceStartType& entry : services) {
        if (!can_write_service_section(entry.service))
            throw AppError(L"The service key name \"" + entry.service +
                           L"\" cannot be written to a .reg file.");
        text += L'[';
        text += SERVICES_SECTION_PREFIX;
        text += entry.service;
        text += L"]\r\n";
        text += dword_line(START_NAME, entry.start);
        text += L"\r\n";
        if (entry.delayed_autostart) {
            text += dword_line(DELAYED_NAME, *entry.delayed_autostart);
            text += L"\r\n";
        }
        text += L"\r\n";
    }
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + text.size() * 2);
    append_utf16le(bytes, text);
    return bytes;
}

std::vector<ServiceStartType> read_start_types_reg(std::string_view bytes) {
    const RegFile file = parse_reg_file_bytes(bytes);
    std::vector<ServiceStartType> services;
    services.reserve(file.sections.size());
    std::unordered_map<std::wstring, size_t> index_of;
    index_of.reserve(file.sections.size());
    for (const RegFileSection& section : file.sections) {
        const std::optional<std::wstring_view> service = service_of_section(section.key);
        if (!service)
            continue;
        refuse_deletions(section, *service);
        const RegFileValue* start = value_named(section, START_NAME);
        const RegFileValue* delayed = value_named(section, DELAYED_NAME);
        std::wstring key = registry_name_key(*service);
        auto known = index_of.find(key);
        if (known == index_of.end()) {
            if (!start)
                continue;
            known = index_of.emplace(std::move(key), services.size()).first;
            services.push_back(ServiceStartType{std::wstring(*service), 0, std::nullopt});
        }
        ServiceStartType& entry = services[known->second];
        if (start)
            entry.start = dword_of(*start, *service);
        if (delayed)
            entry.delayed_autostart = dword_of(*delayed, *service);
    }
    if (services.empty())
        throw AppError(L"the file holds no service start type");
    return services;
}

StartTypeComparison compare_start_types(const std::vector<ServiceStartType>& in_file,
                                        const std::vector<CurrentStartType>& now) {
    std::unordered_map<std::wstring, const CurrentStartType*> now_by_name;
    now_by_name.reserve(now.size());
    for (const CurrentStartType& entry : now)
        now_by_name.emplace(registry_name_key(entry.service), &entry);

    StartTypeComparison comparison;
    for (const ServiceStartType& entry : in_file) {
        auto found = now_by_name.find(registry_name_key(entry.service));
        if (found == now_by_name.end())
            comparison.missing_here.push_back(entry.service);
        else if (differs(entry, *found->second))
            comparison.differing.push_back(StartTypeDifference{entry, *found->second});
    }
    return comparison;
}

std::vector<ServiceStartType>
merge_start_types(const std::vector<std::vector<ServiceStartType>>& oldest_first) {
    std::vector<ServiceStartType> merged;
    std::unordered_map<std::wstring, size_t> position_by_name;
    for (const std::vector<ServiceStartType>& file : oldest_first)
        for (const ServiceStartType& entry : file) {
            auto [found, added] =
                position_by_name.emplace(registry_name_key(entry.service), merged.size());
            if (added)
                merged.push_back(entry);
            else
                merged[found->second] = entry;
        }
    return merged;
}
