#include "core/backup_content_check.h"

#include "core/restore_plan.h"
#include "registry_data/stored_value.h"
#include "text/display_text.h"
#include "text/registry_name.h"

#include <algorithm>
#include <unordered_map>

namespace {

std::wstring counted_bytes(size_t count) {
    return std::to_wstring(count) + (count == 1 ? L" byte" : L" bytes");
}

std::wstring described(const std::optional<StoredValue>& value, std::wstring_view where) {
    if (!value)
        return L"missing in the " + std::wstring(where);
    return counted_bytes(value->bytes.size()) + L" of " + stored_type_name(value->type) +
           L" in the " + std::wstring(where);
}

bool is_string_type(std::uint32_t type) {
    return type == stored_type::sz || type == stored_type::expand_sz || type == stored_type::link ||
           type == stored_type::multi_sz;
}

// The UTF-16 unit that ends at byte `end` (exclusive).
unsigned unit_before(const std::vector<std::uint8_t>& bytes, size_t end) {
    return static_cast<unsigned>(bytes[end - 2] | bytes[end - 1] << 8);
}

} // namespace

std::vector<BackupValueMismatch>
backup_content_mismatches(const RegFileSection& section,
                          const std::vector<NamedStoredValue>& values_now) {
    // What an import of the section leaves in the key: the later line wins.
    const std::vector<RestoredValue> in_file = restored_values(section);
    std::unordered_map<std::wstring_view, const RestoredValue*, RegistryNameHash, RegistryNameEqual>
        file_by_name;
    file_by_name.reserve(in_file.size());
    for (const RestoredValue& value : in_file)
        file_by_name.emplace(value.name, &value);
    std::unordered_map<std::wstring_view, bool, RegistryNameHash, RegistryNameEqual> key_names;
    key_names.reserve(values_now.size());

    std::vector<BackupValueMismatch> mismatches;
    for (const NamedStoredValue& held : values_now) {
        key_names.emplace(held.name, true);
        const auto found = file_by_name.find(held.name);
        std::optional<StoredValue> file_value;
        if (found != file_by_name.end())
            file_value = found->second->value;
        if (file_value != held.value)
            mismatches.push_back({held.name, std::move(file_value), held.value});
    }
    for (const RestoredValue& value : in_file)
        if (value.value && !key_names.contains(value.name))
            mismatches.push_back({value.name, value.value, std::nullopt});
    return mismatches;
}

std::wstring backup_mismatch_text(const std::vector<BackupValueMismatch>& mismatches) {
    if (mismatches.empty())
        return {};
    const BackupValueMismatch& first = mismatches.front();
    const std::wstring name =
        first.name.empty() ? std::wstring(L"(Default)") : with_invisibles_shown(first.name);
    std::wstring text = L"the value " + name + L" is " + described(first.in_key, L"key") +
                        L" and " + described(first.in_file, L"file");
    if (mismatches.size() > 1)
        text += L" (and " + std::to_wstring(mismatches.size() - 1) +
                (mismatches.size() == 2 ? L" more value" : L" more values") + L" differ)";
    return text;
}

bool only_data_differs(const std::vector<BackupValueMismatch>& mismatches) {
    return !mismatches.empty() &&
           std::all_of(mismatches.begin(), mismatches.end(),
                       [](const BackupValueMismatch& item) { return item.in_file && item.in_key; });
}

void hold_values_exactly(RegFileSection& section, const std::vector<NamedStoredValue>& values_now) {
    section.values.clear();
    section.values.reserve(values_now.size());
    for (const NamedStoredValue& held : values_now)
        section.values.push_back(RegFileValue{held.name, false, held.value.type, held.value.bytes});
}

bool import_carries_exactly(const StoredValue& value) {
    if (!is_string_type(value.type))
        return true;
    const std::vector<std::uint8_t>& bytes = value.bytes;
    if (bytes.empty())
        return value.type != stored_type::multi_sz; // an empty REG_SZ came back empty
    if (bytes.size() % 2 != 0 || unit_before(bytes, bytes.size()) != 0)
        return false;
    if (value.type != stored_type::multi_sz)
        return true;
    return bytes.size() >= 4 && unit_before(bytes, bytes.size() - 2) == 0;
}
