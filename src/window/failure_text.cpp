#include "window/failure_text.h"

#include "registry_data/errors.h"
#include "system/system_error.h"

#include <exception>

namespace {

std::wstring from_utf8(const char* text) {
    int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (length <= 1)
        return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

} // namespace

std::wstring current_failure_message() {
    try {
        throw;
    } catch (const AppError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return from_utf8(error.what());
    } catch (...) {
        return L"Unexpected failure.";
    }
}

// The registry core already words system errors; the window uses the same form.
std::wstring windows_error_message(DWORD code) {
    try {
        throw_system_error(static_cast<LONG>(code));
    } catch (const AppError& error) {
        return error.message();
    }
}
