#include "dialogs/shell_call.h"

#include "handles/scope_exit.h"

#include <objbase.h>
#include <shellapi.h>

INT_PTR shell_execute(const wchar_t* verb, const std::wstring& file, const wchar_t* parameters) {
    // COM for the duration of this one call, unless the thread already runs it
    // in another mode, which the shell accepts as well.
    const bool com_begun =
        SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    const scope_exit end_com([com_begun] {
        if (com_begun)
            CoUninitialize();
    });
    HINSTANCE result =
        ShellExecuteW(nullptr, verb, file.c_str(), parameters, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result);
}

DWORD shell_result_error_code(INT_PTR result) {
    switch (result) {
    case 0:
    case SE_ERR_OOM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case SE_ERR_SHARE:
        return ERROR_SHARING_VIOLATION;
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC:
        return ERROR_NO_ASSOCIATION;
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY:
        return ERROR_DDE_FAIL;
    case SE_ERR_DLLNOTFOUND:
        return ERROR_DLL_NOT_FOUND;
    default: // the remaining results (file or path not found, access denied, ...) are Windows codes
        return static_cast<DWORD>(result);
    }
}
