#include "system/restore_compare.h"

#include <algorithm>

namespace {

const NamedRawValue* find_now(const std::vector<NamedRawValue>& values, std::wstring_view name) {
    for (const NamedRawValue& value : values)
        if (same_registry_name(value.name, name))
            return &value;
    return nullptr;
}

// The key as written in the section: the reg tool writes long root names,
// which the path reader accepts as typed.
std::vector<NamedRawValue> key_values_now(const RegFileSection& section) {
    return read_all_raw_values(section.key, PathEnds::exact);
}

std::vector<RestoreDifference> differences(const RegFileSection& section,
                                           const std::vector<NamedRawValue>& now) {
    std::vector<RestoreDifference> found;
    for (const RegFileValue& value : section.values) {
        std::optional<StoredValue> wanted = file_value_data(value);
        const NamedRawValue* current = find_now(now, value.name);
        std::optional<StoredValue> held =
            current ? std::optional<StoredValue>(current->value) : std::nullopt;
        if (held != wanted)
            found.push_back({value.name, held, wanted});
    }
    return found;
}

} // namespace

std::optional<StoredValue> file_value_data(const RegFileValue& value) {
    if (value.removed)
        return std::nullopt;
    return StoredValue{value.type, value.data};
}

RestorePreview preview_restore(const RegFileSection& section) {
    const std::vector<NamedRawValue> now = key_values_now(section);
    RestorePreview preview;
    preview.differences = differences(section, now);
    // A value the file deletes is named by it: it is listed as a difference, never left alone.
    for (const NamedRawValue& value : now)
        if (std::none_of(section.values.begin(), section.values.end(),
                         [&](const RegFileValue& line) {
                             return same_registry_name(line.name, value.name);
                         }))
            preview.left_alone.push_back(value.name);
    return preview;
}

std::vector<std::wstring> values_not_restored(const RegFileSection& section) {
    std::vector<std::wstring> names;
    for (const RestoreDifference& difference : differences(section, key_values_now(section)))
        names.push_back(difference.name);
    return names;
}
