// A real Windows service for the tests: registered with CreateServiceW in the
// throwaway prefix, started by the SCM, runs until it is sent the stop control.
// A service whose name holds "SlowStop" takes 8 s to stop; one whose name
// holds "Pausable" also takes the pause and continue controls.
#include <windows.h>

#include <cwchar>

namespace {

SERVICE_STATUS_HANDLE status_handle = nullptr;
HANDLE stop_requested = nullptr;
bool pausable = false;

void report(DWORD state, DWORD wait_hint = 0) {
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    const bool takes_controls = state == SERVICE_RUNNING || state == SERVICE_PAUSED;
    status.dwControlsAccepted =
        takes_controls ? SERVICE_ACCEPT_STOP | (pausable ? SERVICE_ACCEPT_PAUSE_CONTINUE : 0) : 0;
    status.dwWaitHint = wait_hint;
    SetServiceStatus(status_handle, &status);
}

DWORD WINAPI control_handler(DWORD control, DWORD, void*, void*) {
    switch (control) {
    case SERVICE_CONTROL_STOP:
        report(SERVICE_STOP_PENDING, 10000);
        SetEvent(stop_requested);
        return NO_ERROR;
    case SERVICE_CONTROL_PAUSE:
        if (!pausable)
            return ERROR_CALL_NOT_IMPLEMENTED;
        report(SERVICE_PAUSED);
        return NO_ERROR;
    case SERVICE_CONTROL_CONTINUE:
        if (!pausable)
            return ERROR_CALL_NOT_IMPLEMENTED;
        report(SERVICE_RUNNING);
        return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void WINAPI service_main(DWORD argc, wchar_t** argv) {
    const bool slow_stop = argc > 0 && std::wcsstr(argv[0], L"SlowStop") != nullptr;
    pausable = argc > 0 && std::wcsstr(argv[0], L"Pausable") != nullptr;
    status_handle = RegisterServiceCtrlHandlerExW(L"", control_handler, nullptr);
    if (!status_handle)
        return;
    stop_requested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    report(SERVICE_RUNNING);
    WaitForSingleObject(stop_requested, INFINITE);
    CloseHandle(stop_requested);
    if (slow_stop)
        Sleep(8000);
    report(SERVICE_STOPPED);
}

} // namespace

int wmain() {
    wchar_t name[] = L"";
    SERVICE_TABLE_ENTRYW table[] = {{name, service_main}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherW(table) ? 0 : 1;
}
