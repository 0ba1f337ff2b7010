#include "system/service_guard.h"
#include "system/computer_roots.h"

#include "text/registry_name.h"
#include "registry_data/errors.h"
#include "system/kept_registry_keys.h"
#include "system/registry_access.h"
#include "registry_data/registry_path.h"

#include <windows.h>

#include <algorithm>
#include <array>

namespace {

// Type bit of a per-user service instance (SERVICE_USERSERVICE_INSTANCE).
constexpr std::uint32_t USER_SERVICE_INSTANCE_BIT = 0x80;
// Group names inside DependOnService carry this mark (SC_GROUP_IDENTIFIER).
constexpr wchar_t GROUP_MARK = L'+';

bool key_exists(std::wstring_view subkey, const ComputerRoots& roots) {
    try {
        return open_registry_key_if_present(roots.local_machine, subkey, KEY_QUERY_VALUE)
            .has_value();
    } catch (const SystemError&) {
        return false;
    }
}

std::wstring services_subkey(std::wstring_view service) {
    return std::wstring(SERVICES_PATH) + L"\\" + std::wstring(service);
}

std::optional<std::uint32_t> small_number(const std::optional<WholeNumber>& number) {
    return number ? number->to_dword() : std::nullopt;
}

std::vector<std::wstring> text_items(HKEY key, std::wstring_view value_name) {
    // A service without the value, or whose value cannot be read, depends on
    // nothing through it. Missing is the rule, and is told without an exception.
    std::optional<RegValue> value;
    try {
        value = query_registry_value_if_present(key, value_name);
    } catch (const SystemError&) {
        return {};
    }
    if (!value)
        return {};
    if (auto* items = std::get_if<std::vector<std::wstring>>(&value->data))
        return std::move(*items);
    if (auto* text = std::get_if<std::wstring>(&value->data))
        return text->empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{*text};
    return {};
}

// The values of the service itself that the guard looks at.
struct ServiceRecord {
    bool exists = false;
    std::optional<WholeNumber> start;
    std::optional<std::uint32_t> error_control;
    std::optional<std::uint32_t> type;
    std::wstring group;
    std::wstring display_name;
};

ServiceRecord read_service_record(std::wstring_view service, const ComputerRoots& roots) {
    ServiceRecord record;
    try {
        const unique_hkey key = open_service_key(roots, service, KEY_QUERY_VALUE);
        record.exists = true;
        record.start = query_dword_safe(key.get(), L"Start");
        record.error_control = small_number(query_dword_safe(key.get(), L"ErrorControl"));
        record.type = small_number(query_dword_safe(key.get(), L"Type"));
        record.group = query_value_safe(key.get(), L"Group");
        record.display_name = query_value_safe(key.get(), L"DisplayName");
    } catch (const SystemError&) {
        // A key that cannot be opened has nothing recorded; the write reports it.
    }
    return record;
}

// A value read through the command's kept key, as the typed reads decode it.
std::optional<RegValue> kept_value(KeptRegistryKeys& kept, const ComputerRoots& roots,
                                   const std::wstring& subkey, std::wstring_view name) {
    std::optional<StoredValue> stored = kept.read_value(roots.local_machine, subkey, name);
    if (!stored)
        return std::nullopt;
    return RegValue{decode_reg_data(stored->type, stored->bytes.data(), stored->bytes.size()),
                    stored->type};
}

std::optional<WholeNumber> number_of(const std::optional<RegValue>& value) {
    // As query_dword_safe: a big-endian DWORD is never read as a number here.
    if (!value || value->type == REG_DWORD_BIG_ENDIAN)
        return std::nullopt;
    return reg_data_to_whole_number(value->data);
}

std::wstring text_of(const std::optional<RegValue>& value) {
    if (!value)
        return {};
    if (auto* text = std::get_if<std::wstring>(&value->data))
        return *text;
    return reg_data_to_text(value->data);
}

// A value that cannot be read counts as missing, as query_value_safe has it.
std::optional<RegValue> kept_value_safe(KeptRegistryKeys& kept, const ComputerRoots& roots,
                                        const std::wstring& subkey, std::wstring_view name) {
    try {
        return kept_value(kept, roots, subkey, name);
    } catch (const SystemError&) {
        return std::nullopt;
    }
}

// The same record through the keys a command keeps open: the confirmation,
// the checks and the write read the same key, so the guard pays no open and
// close of its own. A key that cannot be opened or read (the first read says
// so) has nothing recorded, as above.
ServiceRecord read_kept_service_record(std::wstring_view service, const ComputerRoots& roots,
                                       KeptRegistryKeys& kept) {
    ServiceRecord record;
    const std::wstring subkey = services_subkey(service);
    try {
        record.start = number_of(kept_value(kept, roots, subkey, L"Start"));
    } catch (const SystemError&) {
        return record;
    }
    record.exists = true;
    record.error_control =
        small_number(number_of(kept_value_safe(kept, roots, subkey, L"ErrorControl")));
    record.type = small_number(number_of(kept_value_safe(kept, roots, subkey, L"Type")));
    record.group = text_of(kept_value_safe(kept, roots, subkey, L"Group"));
    record.display_name = text_of(kept_value_safe(kept, roots, subkey, L"DisplayName"));
    return record;
}

// What every service of the services key depends on, read in one pass.
struct Dependencies {
    std::wstring service;
    std::vector<std::wstring> on_services; // may hold "+Group" entries
    std::vector<std::wstring> on_groups;
};

std::vector<Dependencies> read_all_dependencies(const ComputerRoots& roots) {
    std::vector<Dependencies> all;
    for_each_service_key(roots, [&](const std::wstring& service, HKEY key) {
        Dependencies entry{service, {}, {}};
        try {
            entry.on_services = text_items(key, L"DependOnService");
            entry.on_groups = text_items(key, L"DependOnGroup");
        } catch (const SystemError&) {
            return; // a key that cannot be read names no dependent either
        }
        if (!entry.on_services.empty() || !entry.on_groups.empty())
            all.push_back(std::move(entry));
    });
    return all;
}

bool names_group(const std::vector<std::wstring>& items, std::wstring_view group, bool marked) {
    if (group.empty())
        return false;
    for (const std::wstring& item : items) {
        std::wstring_view name = item;
        if (marked) {
            if (name.empty() || name.front() != GROUP_MARK)
                continue;
            name.remove_prefix(1);
        }
        if (same_registry_name(name, group))
            return true;
    }
    return false;
}

// The services and groups listed under SafeBoot\Minimal, its subkeys' names
// read once for a command instead of one open per service and group (Microsoft
// Learn, "RegEnumKeyExW function"). When the key cannot be listed, each name
// is looked up by its own open as before.
class SafeBootMinimal {
  public:
    explicit SafeBootMinimal(const ComputerRoots& roots) : roots_(&roots) {
        try {
            std::optional<unique_hkey> key = open_registry_key_if_present(
                roots.local_machine, SAFE_BOOT_MINIMAL_PATH, KEY_ENUMERATE_SUB_KEYS);
            names_ = key ? subkey_names(key->get(),
                                        L"Could not list " + std::wstring(SAFE_BOOT_MINIMAL_PATH))
                         : std::vector<std::wstring>{};
        } catch (const SystemError&) {
            names_.reset();
        }
    }

    bool lists(std::wstring_view name) const {
        if (!names_)
            return key_exists(std::wstring(SAFE_BOOT_MINIMAL_PATH) + L"\\" + std::wstring(name),
                              *roots_);
        return std::any_of(names_->begin(), names_->end(), [&](const std::wstring& listed) {
            return same_registry_name(listed, name);
        });
    }

  private:
    const ComputerRoots* roots_;
    std::optional<std::vector<std::wstring>> names_; // nothing: ask each name's key
};

// Who depends on a service: by its name, or only through its group.
struct Dependents {
    std::vector<std::wstring> direct;
    std::vector<std::wstring> through_group;
};

void sort_by_name(std::vector<std::wstring>& names) {
    // In name order, so that the first ten shown do not depend on how the registry lists keys.
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return compare_registry_names(a, b) < 0;
    });
}

Dependents dependents_of(std::wstring_view service, std::wstring_view group,
                         const std::vector<Dependencies>& all) {
    Dependents dependents;
    for (const Dependencies& entry : all) {
        if (same_registry_name(entry.service, service))
            continue;
        bool by_name = false;
        for (const std::wstring& item : entry.on_services)
            by_name = by_name || same_registry_name(item, service);
        if (by_name)
            dependents.direct.push_back(entry.service);
        else if (names_group(entry.on_groups, group, false) ||
                 names_group(entry.on_services, group, true))
            dependents.through_group.push_back(entry.service);
    }
    sort_by_name(dependents.direct);
    sort_by_name(dependents.through_group);
    return dependents;
}

// The template a per-user instance was made from: the longest name before an
// underscore that is itself a service key.
std::optional<std::wstring> user_service_template(std::wstring_view service,
                                                  const ComputerRoots& roots) {
    for (size_t end = service.rfind(L'_'); end != std::wstring_view::npos && end > 0;
         end = service.rfind(L'_', end - 1)) {
        std::wstring candidate(service.substr(0, end));
        if (end + 1 < service.size() && key_exists(services_subkey(candidate), roots))
            return candidate;
    }
    return std::nullopt;
}

bool is_in(const WholeNumber& value, std::initializer_list<unsigned> numbers) {
    for (unsigned number : numbers)
        if (value == WholeNumber::from_unsigned(number))
            return true;
    return false;
}

std::wstring start_text(const WholeNumber& value) {
    std::optional<std::wstring_view> label = start_label(value);
    return value.to_text() + (label ? L" (" + std::wstring(*label) + L")" : std::wstring());
}

// What the service's ErrorControl (3, 2) means for the user's next start.
const std::wstring ERROR_CONTROL_CRITICAL_TEXT =
    L"If it fails to start, Windows abandons this startup and, where it can, starts with the last "
    L"configuration that worked.";
const std::wstring ERROR_CONTROL_SEVERE_TEXT =
    L"If it fails to start, Windows abandons this startup and, where it can, starts with the last "
    L"configuration that worked; when that configuration is already in use, it continues.";

void add_dependents_reasons(const std::wstring& group, const Dependents& dependents,
                            ServiceWarning& warning) {
    if (!dependents.direct.empty())
        warning.reasons.push_back(L"Other services depend on it: " +
                                  join_names_at_most(dependents.direct) + L".");
    if (!dependents.through_group.empty())
        warning.reasons.push_back(L"Other services depend on it through its group \"" + group +
                                  L"\": " + join_names_at_most(dependents.through_group) + L".");
    warning.kinds.dependents = !dependents.direct.empty() || !dependents.through_group.empty();
}

ServiceWarning warning_for(std::wstring_view service, const ServiceRecord& record,
                           const WholeNumber& new_value, const Dependents& dependents,
                           const SafeBootMinimal& safe_boot, const ComputerRoots& roots) {
    ServiceWarning warning;
    warning.service = std::wstring(service);
    warning.display_name = record.display_name;
    std::vector<std::wstring>& reasons = warning.reasons;
    WarningKinds& kinds = warning.kinds;
    if (safe_boot.lists(service)) {
        reasons.push_back(L"It is listed under SafeBoot\\Minimal: Windows needs it even in Safe "
                          L"Mode.");
        kinds.critical = true;
    } else if (!record.group.empty() && safe_boot.lists(record.group)) {
        reasons.push_back(L"Its group \"" + record.group +
                          L"\" is listed under SafeBoot\\Minimal: Windows needs it even in Safe "
                          L"Mode.");
        kinds.critical = true;
    }
    if (record.error_control == 2u || record.error_control == 3u) {
        reasons.push_back(*record.error_control == 3u ? ERROR_CONTROL_CRITICAL_TEXT
                                                      : ERROR_CONTROL_SEVERE_TEXT);
        kinds.critical = true;
    }
    if (record.start && is_in(*record.start, {0, 1}) && is_in(new_value, {3, 4})) {
        reasons.push_back(
            L"It starts now as a " +
            std::wstring(*record.start == WholeNumber::from_unsigned(0) ? L"boot" : L"system") +
            L" driver; set to " + start_text(new_value) +
            L" it would no longer be loaded at startup.");
        kinds.critical = true;
    }
    add_dependents_reasons(record.group, dependents, warning);
    if (!start_label(new_value)) {
        reasons.push_back(new_value.to_text() +
                          L" is not a start type Windows knows (those are 0 to 4).");
        kinds.unusual_value = true;
    }
    if (record.type && (*record.type & USER_SERVICE_INSTANCE_BIT) != 0) {
        std::optional<std::wstring> template_name = user_service_template(service, roots);
        reasons.push_back(
            template_name
                ? L"It is a per-user service instance: Windows recreates it from the template " +
                      *template_name + L" at each sign-in, so change " + *template_name +
                      L" instead."
                : std::wstring(L"It is a per-user service instance: Windows recreates it from its "
                               L"template at each sign-in, so change the template instead."));
        kinds.per_user = true;
    }
    return warning;
}

} // namespace

std::optional<std::wstring> service_of_start_value(std::wstring_view path_text,
                                                   std::wstring_view value_name, PathEnds ends) {
    if (!same_registry_name(value_name, L"Start"))
        return std::nullopt;
    RegistryLocation location;
    try {
        location = normalize_registry_path(path_text, ends);
    } catch (const AppError&) {
        return std::nullopt;
    }
    const std::wstring prefix = std::wstring(SERVICES_PATH) + L"\\";
    if (location.root != RegistryRoot::LocalMachine || location.subkey.size() <= prefix.size() ||
        !same_registry_name(std::wstring_view(location.subkey).substr(0, prefix.size()), prefix))
        return std::nullopt;
    std::wstring service = location.subkey.substr(prefix.size());
    if (service.find(L'\\') != std::wstring::npos)
        return std::nullopt;
    return service;
}

std::vector<ServiceWarning> service_guard_warnings(const std::vector<StartChange>& changes,
                                                   const ComputerRoots& roots,
                                                   KeptRegistryKeys* kept) {
    std::vector<std::pair<const StartChange*, ServiceRecord>> changing;
    for (const StartChange& change : changes) {
        ServiceRecord record = kept ? read_kept_service_record(change.service, roots, *kept)
                                    : read_service_record(change.service, roots);
        if (record.exists && record.start != change.new_value)
            changing.emplace_back(&change, std::move(record));
    }
    if (changing.empty())
        return {};
    std::vector<Dependencies> dependencies;
    try {
        dependencies = read_all_dependencies(roots);
    } catch (const SystemError&) {
        // Without the services key there are no dependents to name.
    }
    const SafeBootMinimal safe_boot(roots);
    std::vector<ServiceWarning> warnings;
    for (const auto& [change, record] : changing) {
        ServiceWarning warning = warning_for(
            change->service, record, change->new_value,
            dependents_of(change->service, record.group, dependencies), safe_boot, roots);
        if (!warning.reasons.empty())
            warnings.push_back(std::move(warning));
    }
    return warnings;
}

std::vector<std::optional<ServiceWarning>>
service_dependents_warnings(const std::vector<std::wstring>& services, const ComputerRoots& roots) {
    std::vector<Dependencies> dependencies;
    try {
        dependencies = read_all_dependencies(roots);
    } catch (const SystemError&) {
        // Without the services key there are no dependents to name.
    }
    std::vector<std::optional<ServiceWarning>> warnings;
    for (const std::wstring& service : services) {
        const ServiceRecord record = read_service_record(service, roots);
        ServiceWarning warning;
        warning.service = service;
        warning.display_name = record.display_name;
        add_dependents_reasons(record.group, dependents_of(service, record.group, dependencies),
                               warning);
        warnings.push_back(warning.reasons.empty() ? std::nullopt
                                                   : std::optional<ServiceWarning>(warning));
    }
    return warnings;
}
