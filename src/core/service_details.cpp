#include "core/service_details.h"
#include "core/start_type_in_effect.h"

#include "core/in_effect_texts.h"
#include "text/registry_name.h"

#include <algorithm>

namespace {

constexpr size_t FAILURE_ACTIONS_HEADER = 20; // five DWORDs
constexpr size_t SC_ACTION_SIZE = 8;          // type and delay
constexpr std::uint32_t INFINITE_SECONDS = 0xFFFFFFFF;
constexpr std::uint32_t USER_SERVICE_BIT = 0x40;
constexpr std::uint32_t USER_SERVICE_INSTANCE_BIT = 0x80;
// Group names inside DependOnService carry this mark (SC_GROUP_IDENTIFIER).
constexpr wchar_t GROUP_MARK = L'+';
const std::wstring NONE_TEXT = L"(none)";

std::uint32_t little_endian_dword(const std::vector<std::uint8_t>& bytes, size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// UTF-16LE bytes as text; an odd last byte is dropped.
std::wstring utf16_of(const std::vector<std::uint8_t>& bytes) {
    std::wstring text;
    text.reserve(bytes.size() / 2);
    for (size_t at = 0; at + 1 < bytes.size(); at += 2)
        text.push_back(static_cast<wchar_t>(bytes[at] | bytes[at + 1] << 8));
    return text;
}

bool is_text(const StoredValue& value) {
    return value.type == stored_type::sz || value.type == stored_type::expand_sz ||
           value.type == stored_type::multi_sz;
}

// A text value up to its first NUL; empty for any other kind.
std::wstring text_of(const StoredValue& value) {
    if (!is_text(value))
        return {};
    std::wstring text = utf16_of(value.bytes);
    if (size_t end = text.find(L'\0'); end != std::wstring::npos)
        text.resize(end);
    return text;
}

// The items of a list value (empty items left out, as the manager skips
// them); a single text counts as a list of one.
std::vector<std::wstring> items_of(const StoredValue& value) {
    if (!is_text(value))
        return {};
    std::vector<std::wstring> items;
    const std::wstring text = utf16_of(value.bytes);
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find(L'\0', begin);
        if (end == std::wstring::npos)
            end = text.size();
        if (end > begin)
            items.push_back(text.substr(begin, end - begin));
        if (value.type != stored_type::multi_sz)
            break;
        begin = end + 1;
    }
    return items;
}

std::optional<std::uint32_t> number_of(const StoredValue& value) {
    if (value.type == stored_type::dword && value.bytes.size() == 4)
        return little_endian_dword(value.bytes, 0);
    return std::nullopt;
}

const StoredValue* find_value(const std::vector<NamedStoredValue>& values, std::wstring_view name) {
    for (const NamedStoredValue& value : values)
        if (same_registry_name(value.name, name))
            return &value.value;
    return nullptr;
}

std::wstring text_named(const std::vector<NamedStoredValue>& values, std::wstring_view name) {
    const StoredValue* value = find_value(values, name);
    return value ? text_of(*value) : std::wstring();
}

std::vector<std::wstring> items_named(const std::vector<NamedStoredValue>& values,
                                      std::wstring_view name) {
    const StoredValue* value = find_value(values, name);
    return value ? items_of(*value) : std::vector<std::wstring>();
}

std::optional<std::uint32_t> number_named(const std::vector<NamedStoredValue>& values,
                                          std::wstring_view name) {
    const StoredValue* value = find_value(values, name);
    return value ? number_of(*value) : std::nullopt;
}

void sort_by_name(std::vector<std::wstring>& names) {
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return compare_registry_names(a, b) < 0;
    });
}

bool contains_name(const std::vector<std::wstring>& names, std::wstring_view name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::wstring& item) { return same_registry_name(item, name); });
}

// A group named in DependOnService ("+Group") or DependOnGroup.
bool depends_on_group(const ServiceLinks& links, std::wstring_view group) {
    if (group.empty())
        return false;
    if (contains_name(links.on_groups, group))
        return true;
    return std::any_of(links.on_services.begin(), links.on_services.end(),
                       [&](const std::wstring& item) {
                           return !item.empty() && item.front() == GROUP_MARK &&
                                  same_registry_name(std::wstring_view(item).substr(1), group);
                       });
}

GroupMembers members_of(const std::wstring& group, const std::vector<ServiceLinks>& all) {
    GroupMembers members{group, {}};
    for (const ServiceLinks& links : all)
        if (same_registry_name(links.group, group))
            members.members.push_back(links.service);
    sort_by_name(members.members);
    return members;
}

void add_dependencies(ServiceDetails& details, const ServiceLinks& own,
                      const std::vector<ServiceLinks>& all) {
    std::vector<std::wstring> groups;
    for (const std::wstring& item : own.on_services) {
        if (!item.empty() && item.front() == GROUP_MARK)
            groups.push_back(item.substr(1));
        else
            details.depends_on_services.push_back(item);
    }
    for (const std::wstring& group : own.on_groups)
        if (!contains_name(groups, group))
            groups.push_back(group);
    for (const std::wstring& group : groups)
        details.depends_on_groups.push_back(members_of(group, all));
    for (const ServiceLinks& other : all) {
        if (same_registry_name(other.service, details.key_name))
            continue;
        if (contains_name(other.on_services, details.key_name))
            details.dependents.push_back(other.service);
        else if (depends_on_group(other, details.group))
            details.dependents_through_group.push_back(other.service);
    }
    sort_by_name(details.dependents);
    sort_by_name(details.dependents_through_group);
}

std::wstring joined(const std::vector<std::wstring>& items) {
    if (items.empty())
        return NONE_TEXT;
    std::wstring text;
    for (const std::wstring& item : items)
        text += (text.empty() ? L"" : L", ") + item;
    return text;
}

std::wstring or_none(const std::wstring& text) {
    return text.empty() ? NONE_TEXT : text;
}

std::wstring groups_text(const std::vector<GroupMembers>& groups) {
    std::vector<std::wstring> parts;
    for (const GroupMembers& group : groups)
        parts.push_back(group.group + L" (" +
                        (group.members.empty() ? L"no members" : joined(group.members)) + L")");
    return joined(parts);
}

std::wstring status_text(const ServiceDetails& details) {
    if (!details.state)
        return L"Not known to the Service Control Manager";
    std::wstring word = service_status_word(static_cast<unsigned long>(*details.state));
    return word.empty() ? std::to_wstring(static_cast<std::uint32_t>(*details.state)) : word;
}

std::wstring seconds_text(std::uint64_t seconds) {
    return std::to_wstring(seconds) + (seconds == 1 ? L" second" : L" seconds");
}

void add_recovery_rows(const ServiceDetails& details, std::vector<DetailRow>& rows) {
    if (details.recovery_unreadable) {
        rows.push_back({L"Recovery", L"FailureActions cannot be read"});
        return;
    }
    if (!details.recovery || details.recovery->actions.empty()) {
        rows.push_back({L"Recovery", NONE_TEXT});
        return;
    }
    const std::vector<FailureAction>& actions = details.recovery->actions;
    for (size_t index = 0; index < actions.size(); ++index)
        rows.push_back({failure_label(index, actions.size()), failure_action_text(actions[index])});
    rows.push_back({L"Reset fail count after", reset_period_text(details.recovery->reset_seconds)});
    if (!details.failure_command.empty())
        rows.push_back({L"Program to run", details.failure_command});
}

std::wstring optional_number_text(const std::optional<std::uint32_t>& number,
                                  std::wstring (*name)(std::uint32_t)) {
    return number ? name(*number) : L"Not set";
}

void add_trigger_rows(const ServiceDetails& details, std::vector<DetailRow>& rows) {
    if (details.trigger_list_unreadable) {
        rows.push_back({L"Triggers", L"TriggerInfo cannot be read"});
        return;
    }
    for (size_t index = 0; index < details.trigger_list.size(); ++index) {
        const ServiceTrigger& trigger = details.trigger_list[index];
        const std::wstring label = L"Trigger " + std::to_wstring(index + 1);
        rows.push_back(
            {label, trigger_action_name(trigger.action) + L": " + trigger_type_name(trigger.type)});
        rows.push_back({label + L" subtype", trigger_subtype_text(trigger.subtype)});
        for (size_t item = 0; item < trigger.data.size(); ++item)
            rows.push_back({label + L" data " + std::to_wstring(item + 1),
                            trigger_data_text(trigger.data[item])});
    }
}

} // namespace

std::optional<RecoveryActions> decode_failure_actions(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < FAILURE_ACTIONS_HEADER)
        return std::nullopt;
    const std::uint32_t count = little_endian_dword(bytes, 12);
    if (count > (bytes.size() - FAILURE_ACTIONS_HEADER) / SC_ACTION_SIZE)
        return std::nullopt;
    RecoveryActions recovery{little_endian_dword(bytes, 0), {}};
    for (size_t index = 0; index < count; ++index) {
        const size_t at = FAILURE_ACTIONS_HEADER + index * SC_ACTION_SIZE;
        recovery.actions.push_back(
            {little_endian_dword(bytes, at), little_endian_dword(bytes, at + 4)});
    }
    return recovery;
}

std::wstring failure_action_name(std::uint32_t type) {
    switch (type) {
    case 0:
        return L"Take No Action";
    case 1:
        return L"Restart the Service";
    case 2:
        return L"Restart the Computer";
    case 3:
        return L"Run a Program";
    default:
        return L"Action " + std::to_wstring(type);
    }
}

std::wstring failure_action_text(const FailureAction& action) {
    const std::wstring name = failure_action_name(action.type);
    if (action.type == 0)
        return name;
    if (action.delay_ms % 1000 == 0)
        return name + L" after " + seconds_text(action.delay_ms / 1000);
    return name + L" after " + std::to_wstring(action.delay_ms) + L" ms";
}

std::wstring failure_label(size_t index, size_t count) {
    if (index == 0)
        return L"First failure";
    if (index == 1)
        return L"Second failure";
    const bool last = index + 1 == count;
    if (last && index == 2)
        return L"Subsequent failures";
    return L"Failure " + std::to_wstring(index + 1) + (last ? L" and later" : L"");
}

std::wstring reset_period_text(std::uint32_t seconds) {
    if (seconds == INFINITE_SECONDS)
        return L"never";
    std::wstring text = seconds_text(seconds);
    constexpr std::uint32_t DAY = 86400;
    if (seconds != 0 && seconds % DAY == 0)
        text += L" (" + std::to_wstring(seconds / DAY) + (seconds == DAY ? L" day)" : L" days)");
    return text;
}

PerUserKind per_user_kind(std::uint32_t type) {
    if (type & USER_SERVICE_INSTANCE_BIT)
        return PerUserKind::instance;
    if (type & USER_SERVICE_BIT)
        return PerUserKind::template_service;
    return PerUserKind::none;
}

std::wstring service_type_text(std::uint32_t type) {
    wchar_t hex[11] = {};
    constexpr wchar_t DIGITS[] = L"0123456789ABCDEF";
    hex[0] = L'0';
    hex[1] = L'x';
    for (int digit = 0; digit < 8; ++digit)
        hex[2 + digit] = DIGITS[(type >> (28 - 4 * digit)) & 0xF];
    std::vector<std::wstring> words;
    if (type & 0x1)
        words.push_back(L"kernel driver");
    if (type & 0x2)
        words.push_back(L"file system driver");
    if (type & 0x10)
        words.push_back(L"own process");
    if (type & 0x20)
        words.push_back(L"shared process");
    if (per_user_kind(type) == PerUserKind::template_service)
        words.push_back(L"per-user template (USER_SERVICE)");
    if (per_user_kind(type) == PerUserKind::instance)
        words.push_back(L"per-user instance (USERSERVICE_INSTANCE)");
    if (type & 0x100)
        words.push_back(L"interactive");
    std::wstring text = hex;
    for (size_t index = 0; index < words.size(); ++index)
        text += (index == 0 ? L": " : L", ") + words[index];
    return text;
}

std::wstring service_sid_type_name(std::uint32_t number) {
    switch (number) {
    case 0:
        return L"None";
    case 1:
        return L"Unrestricted";
    case 3:
        return L"Restricted";
    default:
        return L"Unknown (" + std::to_wstring(number) + L")";
    }
}

std::wstring launch_protected_name(std::uint32_t number) {
    switch (number) {
    case 0:
        return L"None";
    case 1:
        return L"Windows";
    case 2:
        return L"Windows Light";
    case 3:
        return L"Antimalware Light";
    default:
        return L"Unknown (" + std::to_wstring(number) + L")";
    }
}

std::wstring services_console_start_type(std::optional<std::uint32_t> start, bool delayed,
                                         bool triggers) {
    if (!start)
        return L"Not set";
    if (std::optional<std::wstring> named =
            start_type_with_extras(start, StartTypeExtras{delayed, triggers}))
        return *named;
    return start_type_name(*start);
}

ServiceLinks service_links_from_values(const std::wstring& service,
                                       const std::vector<NamedStoredValue>& values) {
    return ServiceLinks{service, text_named(values, L"Group"),
                        items_named(values, L"DependOnService"),
                        items_named(values, L"DependOnGroup")};
}

ServiceDetails service_details_from_values(const std::wstring& key_name,
                                           const std::vector<NamedStoredValue>& values,
                                           const std::vector<ServiceLinks>& all_links) {
    ServiceDetails details;
    details.key_name = key_name;
    details.display_name = text_named(values, L"DisplayName");
    details.description = text_named(values, L"Description");
    details.image_path = text_named(values, L"ImagePath");
    details.object_name = text_named(values, L"ObjectName");
    details.group = text_named(values, L"Group");
    details.start = number_named(values, L"Start");
    details.delayed = number_named(values, L"DelayedAutostart").value_or(0) == 1;
    details.type = number_named(values, L"Type");
    if (const StoredValue* failure = find_value(values, L"FailureActions")) {
        details.recovery = decode_failure_actions(failure->bytes);
        details.recovery_unreadable = !details.recovery;
    }
    details.failure_command = text_named(values, L"FailureCommand");
    details.sid_type = number_named(values, L"ServiceSidType");
    details.required_privileges = items_named(values, L"RequiredPrivileges");
    details.launch_protected = number_named(values, L"LaunchProtected");
    add_dependencies(details, service_links_from_values(key_name, values), all_links);
    details.all_links = all_links;
    return details;
}

std::vector<DetailRow> service_detail_rows(const ServiceDetails& details) {
    std::vector<DetailRow> rows{
        {L"Service name", details.key_name},
        {L"Display name", or_none(details.display_name)},
        {L"Description", or_none(details.description)},
        {L"Path to executable", or_none(details.image_path)},
        {L"Log on as", details.object_name.empty() ? L"LocalSystem" : details.object_name},
        {L"Startup type",
         startup_type_with_manager(
             services_console_start_type(details.start, details.delayed, details.triggers),
             details.start, details.in_manager)},
        {L"Service status", status_text(details)},
        {L"Process ID", details.process_id && *details.process_id != 0
                            ? std::to_wstring(*details.process_id)
                            : NONE_TEXT},
        {L"Service type", details.type ? service_type_text(*details.type) : L"Not set"},
        {L"Group", or_none(details.group)},
        {L"Depends on", joined(details.depends_on_services)},
        {L"Depends on groups", groups_text(details.depends_on_groups)},
        {L"Dependents", joined(details.dependents)},
        {L"Dependents through its group", joined(details.dependents_through_group)},
    };
    add_recovery_rows(details, rows);
    rows.push_back(
        {L"Service SID type", optional_number_text(details.sid_type, service_sid_type_name)});
    rows.push_back({L"Required privileges", joined(details.required_privileges)});
    rows.push_back(
        {L"Protection", optional_number_text(details.launch_protected, launch_protected_name)});
    add_trigger_rows(details, rows);
    return rows;
}

std::vector<DetailRow> service_recovery_rows(const ServiceDetails& details) {
    std::vector<DetailRow> rows;
    add_recovery_rows(details, rows);
    return rows;
}

std::vector<DetailRow> service_trigger_rows(const ServiceDetails& details) {
    std::vector<DetailRow> rows;
    add_trigger_rows(details, rows);
    return rows;
}
