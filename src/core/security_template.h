// Group Policy security templates (.inf) with a [Service General Setting]
// section: what Security Settings → Import Policy reads and a whole domain
// then applies. Such a template knows only three start types, Automatic (2),
// Manual (3) and Disabled (4); anything else is refused, never rounded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A service's start as read from its key: Start (none when missing or not a
// number) and whether DelayedAutostart makes an automatic start a delayed one.
struct TemplateServiceStart {
    std::wstring name;
    std::optional<std::uint32_t> start;
    bool delayed = false;
};

// One line of the [Service General Setting] section.
struct TemplateService {
    std::wstring name;
    std::uint32_t startup_mode = 0; // 2, 3 or 4
    bool operator==(const TemplateService&) const = default;
};

// The template's bytes: UTF-16LE with its byte-order mark, [Unicode],
// [Version] and one "Name",Mode,"" line per service, CR LF line ends.
// Throws AppError naming every service the format cannot hold (boot, system,
// delayed or unknown starts, names with line breaks); nothing is returned then.
std::string security_template_bytes(const std::vector<TemplateServiceStart>& services);

// The services given, split into those a template can hold (in order) and
// those it cannot, each as "Name (why)": no start type, a boot, system,
// delayed or unknown start, a line break in the name.
struct TemplateChoice {
    std::vector<TemplateServiceStart> kept;
    std::vector<std::wstring> left_out;
};
TemplateChoice services_a_template_can_hold(const std::vector<TemplateServiceStart>& services);

// The template of every service it can hold, for a save without names: the
// bytes and the services left out. When it can hold none of them (and some
// were given), throws as security_template_bytes does, naming them all.
struct TemplateOfAll {
    std::string bytes;
    size_t count = 0; // services in the template
    std::vector<std::wstring> left_out;
};
TemplateOfAll template_of_all_it_can_hold(const std::vector<TemplateServiceStart>& services);

// "Left out N services a template cannot hold: A (why), B (why)."
std::wstring left_out_text(const std::vector<std::wstring>& left_out);

// The services of a template's [Service General Setting] section, in file
// order. Reads UTF-16LE with a byte-order mark (as the system writes) and
// UTF-8. Throws AppError naming the line that cannot be read, a mode other
// than 2, 3 or 4, a service named twice, or a missing section.
std::vector<TemplateService> parse_security_template(std::string_view bytes);

// ".inf" at the end of a file name, in any letter case.
bool is_security_template_name(std::wstring_view file_name);
