// This computer, with the parts a test scripts or watches: the administrator
// check (the operating system decides it), the service listing, the Service
// Control Manager's states and the reg import. Everything left unset is real.
#pragma once

#include "system/local_computer.h"
#include "system/service_snapshot.h"

#include <functional>
#include <string>
#include <vector>

using ServiceScan = std::function<std::vector<ServiceMatch>(const std::wstring& query)>;
using ServiceStates = std::function<RegistryNameMap<unsigned long>()>;

struct TestComputerSetup {
    bool admin = true;
    ServiceScan scan;                  // every search runs it as it is; nothing to warm up
    SnapshotServiceScan snapshot_scan; // empty: the real listing of the services key
    ServiceStates service_states;      // empty: the Service Control Manager's
    bool without_states = false;       // the Status column stays empty
    std::function<void(const std::wstring&, const ProcessLimits&)> import_reg_file;
    std::chrono::milliseconds reg_tool_time_limit = REG_TOOL_TIME_LIMIT;
};

class TestComputer : public LocalComputer {
  public:
    explicit TestComputer(TestComputerSetup setup);

    std::optional<std::vector<ServiceMatch>> find_services(const std::wstring& query,
                                                           std::stop_token stop) override;
    void warm_up_service_listing(std::stop_token stop) override;
    // A scripted listing is not the services key: nothing to follow.
    bool follow_service_changes(std::function<void()> changed) override;
    RegistryNameMap<unsigned long> all_service_states() override;
    // The manager's own list, unless the states above stand in for it.
    RegistryNameMap<ManagerListing> all_listed_services() override;

  protected:
    std::optional<SnapshotScanResult> scan_since(const std::wstring& query,
                                                 std::shared_ptr<const ServiceSnapshot> previous,
                                                 std::stop_token stop) override;

  private:
    TestComputerSetup setup_;
};
