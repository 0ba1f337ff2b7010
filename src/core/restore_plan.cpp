#include "core/restore_plan.h"

#include "registry/errors.h"
#include "text/registry_name.h"

#include <algorithm>
#include <unordered_map>

namespace {

constexpr std::wstring_view SERVICES_SUBKEY = L"SYSTEM\\CurrentControlSet\\Services";

// Positions by name, by the registry's rule: a key or a file may hold many
// thousands of values, and a look-up per value must not walk them all.
template <class Item>
std::unordered_map<std::wstring_view, size_t, RegistryNameHash, RegistryNameEqual>
index_by_name(const std::vector<Item>& items) {
    std::unordered_map<std::wstring_view, size_t, RegistryNameHash, RegistryNameEqual> index;
    index.reserve(items.size());
    for (size_t position = 0; position < items.size(); ++position)
        index.emplace(items[position].name, position); // the first of equal names stays
    return index;
}

std::wstring joined_keys(const std::vector<std::wstring>& keys) {
    std::wstring text;
    for (const std::wstring& key : keys)
        text += L"\n" + key;
    return text;
}

} // namespace

RestoreFileContents classify_restore_file(const RegFile& file) {
    RestoreFileContents contents;
    contents.section_count = file.sections.size();
    const bool all_deletions =
        std::all_of(file.sections.begin(), file.sections.end(),
                    [](const RegFileSection& section) { return section.removed; });
    if (file.sections.empty()) {
        contents.kind = RestoreFileKind::no_key;
    } else if (all_deletions) {
        contents.kind = RestoreFileKind::key_deletions;
        for (const RegFileSection& section : file.sections)
            contents.deleted_keys.push_back(section.key);
    } else if (file.sections.size() == 1) {
        contents.kind = RestoreFileKind::one_key;
        contents.section = &file.sections.front();
    } else {
        contents.kind = RestoreFileKind::several_keys;
    }
    return contents;
}

std::wstring restore_refusal_text(const RestoreFileContents& contents, std::wstring_view file) {
    const std::wstring name(file);
    switch (contents.kind) {
    case RestoreFileKind::key_deletions:
        return L"The file " + name + L" holds no values to restore: it only deletes " +
               (contents.deleted_keys.size() == 1 ? std::wstring(L"the key:")
                                                  : std::wstring(L"these keys:")) +
               joined_keys(contents.deleted_keys) +
               L"\n\nThis program restores a key's values; it does not delete keys.";
    case RestoreFileKind::no_key:
        return L"The file " + name + L" holds no registry key to restore.";
    case RestoreFileKind::several_keys:
    case RestoreFileKind::one_key:
        break;
    }
    return L"The file must hold exactly one registry key to restore; " + name + L" holds " +
           std::to_wstring(contents.section_count) + L".";
}

std::vector<RestoredValue> restored_values(const RegFileSection& section) {
    std::vector<RestoredValue> values;
    // Views into the section's own names, which outlive this function's work.
    std::unordered_map<std::wstring_view, size_t, RegistryNameHash, RegistryNameEqual> seen;
    seen.reserve(section.values.size());
    for (const RegFileValue& line : section.values) {
        std::optional<StoredValue> value;
        if (!line.removed)
            value = StoredValue{line.type, line.data};
        auto [earlier, is_new] = seen.emplace(line.name, values.size());
        if (!is_new)
            values[earlier->second].value = std::move(value); // the import applies lines in order
        else
            values.push_back({line.name, std::move(value)});
    }
    return values;
}

bool is_within_services_key(std::wstring_view key) {
    RegistryLocation location;
    try {
        location = normalize_registry_path(key, PathEnds::exact);
    } catch (const AppError&) {
        return false;
    }
    if (location.root != RegistryRoot::LocalMachine)
        return false;
    const std::wstring_view subkey = location.subkey;
    if (subkey.size() < SERVICES_SUBKEY.size() ||
        !same_registry_name(subkey.substr(0, SERVICES_SUBKEY.size()), SERVICES_SUBKEY))
        return false;
    return subkey.size() == SERVICES_SUBKEY.size() || subkey[SERVICES_SUBKEY.size()] == L'\\';
}

RestorePlan plan_restore(const RegFileSection& section,
                         const std::optional<std::vector<NamedStoredValue>>& values_now) {
    RestorePlan plan;
    plan.key = section.key;
    plan.key_will_be_created = !values_now.has_value();
    plan.outside_services_key = !is_within_services_key(section.key);
    const std::vector<NamedStoredValue> none;
    const std::vector<NamedStoredValue>& now = values_now ? *values_now : none;
    const std::vector<RestoredValue> wanted = restored_values(section);
    const auto now_by_name = index_by_name(now);
    const auto wanted_by_name = index_by_name(wanted);
    for (const RestoredValue& value : wanted) {
        const auto found = now_by_name.find(value.name);
        const NamedStoredValue* held = found == now_by_name.end() ? nullptr : &now[found->second];
        std::optional<StoredValue> held_value;
        if (held)
            held_value = held->value;
        if (held_value == value.value)
            continue;
        RestoreChangeKind kind = !value.value ? RestoreChangeKind::deleted
                                 : !held      ? RestoreChangeKind::added
                                              : RestoreChangeKind::changed;
        plan.changes.push_back({kind, value.name, held_value, value.value});
    }
    for (const NamedStoredValue& value : now)
        if (!wanted_by_name.contains(value.name))
            plan.left_alone.push_back(value.name);
    return plan;
}
