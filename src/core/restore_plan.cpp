#include "core/restore_plan.h"

#include "core/change_texts.h"

#include "registry_data/stored_value.h"
#include "registry_data/errors.h"
#include "text/display_text.h"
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

std::optional<std::wstring> odd_key_part(std::wstring_view key) {
    size_t start = 0;
    for (;;) {
        const size_t end = std::min(key.find(L'\\', start), key.size());
        const std::wstring_view part = key.substr(start, end - start);
        if (part.empty())
            return std::wstring(L"an empty part (two backslashes in a row, or one at an end)");
        if (part == L"." || part == L"..")
            return L"the part \"" + std::wstring(part) +
                   L"\", which the registry takes as the name of a key, not as a step to "
                   L"another key";
        if (end == key.size())
            return std::nullopt;
        start = end + 1;
    }
}

// The only length a value of this type may have; nothing for any length.
std::optional<size_t> fixed_length(std::uint32_t type) {
    constexpr std::uint32_t DWORD_BIG_ENDIAN = 5;
    if (type == reg_type::dword || type == DWORD_BIG_ENDIAN)
        return 4;
    if (type == reg_type::qword)
        return 8;
    return std::nullopt;
}

// A "/" in the key, or a NUL or line break in a value name: the import of
// this program's .reg text cannot bring such a name back as the preview
// shows it, so the file is refused before anything is backed up or asked.
std::optional<std::wstring> unimportable_name(const RegFileSection& section) {
    if (section.key.find(L'/') != std::wstring::npos)
        return L"the key " + with_invisibles_shown(section.key) +
               L" holds a \"/\", which the import would not keep in the key's name: it would "
               L"write another key than the one named.";
    for (const RegFileValue& value : section.values) {
        const std::wstring_view name = value.name;
        const bool nul = name.find(L'\0') != std::wstring_view::npos;
        if (!nul && name.find_first_of(L"\r\n") == std::wstring_view::npos)
            continue;
        return L"its value name " + with_invisibles_shown(name) + L" holds " +
               (nul ? L"a NUL character" : L"a line break") +
               L", which no line of a .reg file can carry, so no import can write it.";
    }
    return std::nullopt;
}

} // namespace

std::optional<std::wstring> restore_section_problem(const RegFileSection& section,
                                                    RestoreFileOrigin origin) {
    if (std::optional<std::wstring> part = odd_key_part(section.key))
        return L"the key " + section.key + L" has " + *part + L".";
    if (std::optional<std::wstring> problem = unimportable_name(section))
        return problem;
    for (const RegFileValue& value : section.values) {
        const std::optional<size_t> length =
            value.removed || origin == RestoreFileOrigin::this_program ? std::nullopt
                                                                       : fixed_length(value.type);
        if (!length || value.data.size() == *length)
            continue;
        const std::wstring name = value.name.empty() ? std::wstring(L"(Default)") : value.name;
        const std::wstring type = stored_type_name(value.type);
        return L"its value " + name + L" is a " + type + L" of " +
               std::to_wstring(value.data.size()) +
               (value.data.size() == 1 ? L" byte" : L" bytes") + L", and a " + type +
               L" holds exactly " + std::to_wstring(*length) + L".";
    }
    return std::nullopt;
}

std::wstring restore_problem_text(std::wstring_view file, std::wstring_view problem) {
    return L"The file " + std::wstring(file) + L" cannot be restored: " + std::wstring(problem) +
           L"\n\nNothing was written.";
}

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
    for (const RestoreChange& change : plan.changes)
        if (change.kind == RestoreChangeKind::deleted)
            if (std::optional<std::wstring> service =
                    service_of_start_target(ValueTarget{section.key, change.name, PathEnds::exact}))
                plan.service_losing_start = service;
    return plan;
}
