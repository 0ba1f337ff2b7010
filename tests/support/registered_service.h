// A service registered with the Service Control Manager of the prefix
// (CreateServiceW, Manual), running the test service program beside the test
// program; stopped and deleted again at the end.
#pragma once

#include <windows.h>

#include <string>

class RegisteredService {
  public:
    explicit RegisteredService(std::wstring name);
    ~RegisteredService();
    RegisteredService(const RegisteredService&) = delete;
    RegisteredService& operator=(const RegisteredService&) = delete;

    bool start();
    DWORD state() const;
    bool wait_for_state(DWORD wanted) const;
    // QueryServiceConfigW's start type: what the manager uses now.
    DWORD start_type_in_manager() const;
    // StartServiceW's error (0 when the service started).
    DWORD start_error();

  private:
    std::wstring name_;
    SC_HANDLE manager_ = nullptr;
    SC_HANDLE service_ = nullptr;
};
