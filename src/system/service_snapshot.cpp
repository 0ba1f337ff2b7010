#include "system/service_snapshot.h"
#include "system/computer_roots.h"

#include "registry_data/errors.h"
#include "system/registry_access.h"

#include <array>

namespace {

std::uint64_t ticks_of(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

std::uint64_t ticks_now() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return ticks_of(now);
}

struct SubkeyName {
    std::wstring_view name;
    std::uint64_t last_write = 0;
};

// The name and last-write time come from the same call, so a service costs
// one call here when its snapshot entry still holds.
SubkeyName subkey_at(HKEY key, DWORD index, std::array<wchar_t, KEY_NAME_CHARS>& name) {
    DWORD length = static_cast<DWORD>(name.size());
    FILETIME written{};
    const LONG status =
        RegEnumKeyExW(key, index, name.data(), &length, nullptr, nullptr, nullptr, &written);
    if (status != ERROR_SUCCESS)
        throw_system_error(status);
    return SubkeyName{std::wstring_view(name.data(), length), ticks_of(written)};
}

bool still_holds(const SnapshotEntry* entry, std::uint64_t last_write) {
    return entry && entry->holds_at(last_write);
}

} // namespace

std::optional<SnapshotScanResult>
scan_services_since(std::wstring_view query, std::shared_ptr<const ServiceSnapshot> previous,
                    std::stop_token stop, const ComputerRoots& roots) {
    const unique_hkey services = open_services_key(roots, KEY_READ);
    const DWORD count = count_subkeys(services.get());

    SnapshotScanResult result;
    ServiceSnapshot::Entries entries;
    entries.reserve(count);
    std::vector<std::wstring> order;
    order.reserve(count);
    std::array<wchar_t, KEY_NAME_CHARS> name_buffer;
    std::wstring key_name;
    std::wstring search_text;
    for (DWORD index = 0; index < count; ++index) {
        if (stop.stop_requested())
            return std::nullopt;
        // A name that cannot be read fails the whole scan: no partial list.
        const SubkeyName subkey = subkey_at(services.get(), index, name_buffer);
        key_name.assign(subkey.name);
        std::shared_ptr<const SnapshotEntry> entry = previous ? previous->find(key_name) : nullptr;
        if (!still_holds(entry.get(), subkey.last_write)) {
            const std::uint64_t read_at = ticks_now();
            try {
                entry = std::make_shared<const SnapshotEntry>(SnapshotEntry{
                    subkey.last_write, read_at, read_service_values(services.get(), key_name)});
            } catch (const SystemError&) {
                continue; // an unreadable service is left out without a report, and not kept
            }
            ++result.keys_read;
        }
        if (service_matches(query, key_name, entry->values, search_text))
            result.matches.push_back(service_match(key_name, entry->values));
        order.push_back(key_name);
        entries.emplace(key_name, std::move(entry));
    }
    result.snapshot = std::make_shared<const ServiceSnapshot>(std::move(entries), std::move(order));
    return result;
}

std::optional<std::vector<ServiceMatch>> matches_in_snapshot(const ServiceSnapshot& snapshot,
                                                             std::wstring_view query,
                                                             std::stop_token stop) {
    std::vector<ServiceMatch> matches;
    std::wstring search_text;
    for (const std::wstring& key_name : snapshot.order()) {
        if (stop.stop_requested())
            return std::nullopt;
        const std::shared_ptr<const SnapshotEntry> entry = snapshot.find(key_name);
        if (entry && service_matches(query, key_name, entry->values, search_text))
            matches.push_back(service_match(key_name, entry->values));
    }
    return matches;
}
