#include "support/registered_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

RegisteredService::RegisteredService(std::wstring name) : name_(std::move(name)) {
    wchar_t own[MAX_PATH];
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    std::wstring program(own);
    program = L"\"" + program.substr(0, program.rfind(L'\\')) + L"\\dorvanel_test_service.exe\"";
    manager_ = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    service_ =
        CreateServiceW(manager_, name_.c_str(), (name_ + L" display").c_str(), SERVICE_ALL_ACCESS,
                       SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                       program.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(service_, nullptr) << "CreateServiceW failed: " << GetLastError();
}

RegisteredService::~RegisteredService() {
    if (!service_)
        return;
    SERVICE_STATUS status{};
    if (state() != SERVICE_STOPPED)
        ControlService(service_, SERVICE_CONTROL_STOP, &status);
    wait_for_state(SERVICE_STOPPED);
    DeleteService(service_);
    CloseServiceHandle(service_);
    CloseServiceHandle(manager_);
}

bool RegisteredService::start() {
    return service_ && StartServiceW(service_, 0, nullptr) && wait_for_state(SERVICE_RUNNING);
}

DWORD RegisteredService::state() const {
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    QueryServiceStatusEx(service_, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                         sizeof(status), &needed);
    return status.dwCurrentState;
}

bool RegisteredService::wait_for_state(DWORD wanted) const {
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (state() != wanted && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    return state() == wanted;
}

DWORD RegisteredService::start_type_in_manager() const {
    DWORD needed = 0;
    QueryServiceConfigW(service_, nullptr, 0, &needed);
    std::vector<QUERY_SERVICE_CONFIGW> buffer(needed / sizeof(QUERY_SERVICE_CONFIGW) + 1);
    if (!QueryServiceConfigW(service_, buffer.data(),
                             static_cast<DWORD>(buffer.size() * sizeof(QUERY_SERVICE_CONFIGW)),
                             &needed))
        return 99;
    return buffer[0].dwStartType;
}

DWORD RegisteredService::start_error() {
    if (StartServiceW(service_, 0, nullptr))
        return 0;
    return GetLastError();
}
