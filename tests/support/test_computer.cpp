#include "support/test_computer.h"

namespace {

LocalComputerHooks hooks_of(const TestComputerSetup& setup) {
    LocalComputerHooks hooks;
    hooks.is_admin = [admin = setup.admin] { return admin; };
    hooks.import_reg_file = setup.import_reg_file;
    hooks.reg_tool_time_limit = setup.reg_tool_time_limit;
    return hooks;
}

} // namespace

TestComputer::TestComputer(TestComputerSetup setup)
    : LocalComputer(hooks_of(setup)), setup_(std::move(setup)) {}

std::optional<std::vector<ServiceMatch>> TestComputer::find_services(const std::wstring& query,
                                                                     std::stop_token stop) {
    if (setup_.scan)
        return setup_.scan(query);
    return LocalComputer::find_services(query, std::move(stop));
}

void TestComputer::warm_up_service_listing(std::stop_token stop) {
    if (!setup_.scan)
        LocalComputer::warm_up_service_listing(std::move(stop));
}

bool TestComputer::follow_service_changes(std::function<void()> changed) {
    if (setup_.scan)
        return false;
    return LocalComputer::follow_service_changes(std::move(changed));
}

RegistryNameMap<unsigned long> TestComputer::all_service_states() {
    if (setup_.without_states)
        return {};
    if (setup_.service_states)
        return setup_.service_states();
    return LocalComputer::all_service_states();
}

RegistryNameMap<ManagerListing> TestComputer::all_listed_services() {
    if (setup_.without_states || setup_.service_states)
        return Computer::all_listed_services(); // those states, without process ids
    return LocalComputer::all_listed_services();
}

std::optional<SnapshotScanResult>
TestComputer::scan_since(const std::wstring& query, std::shared_ptr<const ServiceSnapshot> previous,
                         std::stop_token stop) {
    if (setup_.snapshot_scan)
        return setup_.snapshot_scan(query, std::move(previous), std::move(stop));
    return LocalComputer::scan_since(query, std::move(previous), std::move(stop));
}
