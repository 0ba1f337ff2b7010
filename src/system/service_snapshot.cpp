#include "system/service_snapshot.h"
#include "system/computer_roots.h"

#include "core/snapshot_scan.h"
#include "registry_data/errors.h"
#include "system/registry_access.h"
#include "system/service_key_walk.h"

#include <cstdint>

namespace {

// The services key through the registry API: the name and last-write time of
// a subkey come from one RegEnumKeyExW call, so a service costs one call here
// when its snapshot entry still holds (Microsoft Learn, "RegEnumKeyExW
// function": lpftLastWriteTime, the time the enumerated subkey was last written).
class RegistryServiceKeys : public ServiceKeySource {
  public:
    explicit RegistryServiceKeys(const ComputerRoots& roots)
        : services_(open_services_key(roots, KEY_READ)) {}

    void walk_keys(const std::function<bool(const EnumeratedServiceKey&)>& visit) override {
        walk_service_keys(services_.get(), visit);
    }

    std::optional<ServiceValues> read_values(const std::wstring& key_name) override {
        try {
            return read_service_values(services_.get(), key_name);
        } catch (const SystemError&) {
            return std::nullopt;
        }
    }

    std::uint64_t now() override {
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    }

  private:
    unique_hkey services_;
};

} // namespace

std::optional<SnapshotScanResult>
scan_services_since(std::wstring_view query, std::shared_ptr<const ServiceSnapshot> previous,
                    std::stop_token stop, const ComputerRoots& roots) {
    RegistryServiceKeys keys(roots);
    return scan_with_snapshot(keys, query, std::move(previous), std::move(stop));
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
