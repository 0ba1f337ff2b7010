// Draws the readable message of a failure the window reports.
#include "window/failure_text.h"

#include "registry_data/errors.h"
#include "system/system_error.h"

std::wstring current_failure_message() {
    return current_exception_text(L"Unexpected failure.");
}

// The registry core already words system errors; the window uses the same form.
std::wstring windows_error_message(DWORD code) {
    try {
        throw_system_error(static_cast<LONG>(code));
    } catch (const AppError& error) {
        return error.message();
    }
}
