#include "system/system_error.h"

#include "handles/unique_resource.h"
#include "registry_data/errors.h"
#include "text/unicode_text.h"

std::wstring system_message_text(DWORD code) {
    wchar_t* raw = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
    const unique_local_text buffer(raw);
    return length ? trim_white_space(std::wstring_view(buffer.get(), length)) : std::wstring();
}

std::wstring describe_system_error(DWORD code) {
    std::wstring message = L"Error " + std::to_wstring(code);
    const std::wstring text = system_message_text(code);
    if (!text.empty())
        message += L": " + text;
    return message;
}

void throw_system_error(LONG code) {
    const DWORD unsigned_code = static_cast<DWORD>(code);
    throw SystemError(unsigned_code, describe_system_error(unsigned_code));
}

void throw_system_error(DWORD code, const std::wstring& context) {
    throw SystemError(code, context + L": " + describe_system_error(code));
}
