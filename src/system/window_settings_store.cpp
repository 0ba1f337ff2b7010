#include "system/window_settings_store.h"

#include "system/raw_value.h"
#include "text/registry_name.h"

#include <array>
#include <optional>
#include <utility>

namespace {

using Slot = std::optional<StoredValue> StoredWindowSettings::*;

constexpr std::array<std::pair<std::wstring_view, Slot>, 10> SLOTS = {{
    {window_setting_name::left, &StoredWindowSettings::left},
    {window_setting_name::top, &StoredWindowSettings::top},
    {window_setting_name::width, &StoredWindowSettings::width},
    {window_setting_name::height, &StoredWindowSettings::height},
    {window_setting_name::column_widths, &StoredWindowSettings::column_widths},
    {window_setting_name::sort_column, &StoredWindowSettings::sort_column},
    {window_setting_name::sort_descending, &StoredWindowSettings::sort_descending},
    {window_setting_name::windows_names, &StoredWindowSettings::windows_names},
    {window_setting_name::added_columns, &StoredWindowSettings::added_columns},
    {window_setting_name::added_column_widths, &StoredWindowSettings::added_column_widths},
}};

} // namespace

StoredWindowSettings read_window_settings(std::wstring_view key_path) {
    StoredWindowSettings settings;
    for (const NamedRawValue& value : read_all_raw_values(key_path))
        for (const auto& [name, slot] : SLOTS)
            if (same_registry_name(value.name, name))
                settings.*slot = value.value;
    return settings;
}

void write_window_settings(std::wstring_view key_path, const StoredWindowSettings& settings) {
    std::vector<ImportedValue> values;
    for (const auto& [name, slot] : SLOTS)
        values.push_back(ImportedValue{std::wstring(name), settings.*slot});
    import_values(key_path, values, local_roots());
}
