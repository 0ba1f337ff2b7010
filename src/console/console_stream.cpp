#include "console/console_stream.h"

#include "core/table_text.h"

#include <vector>

namespace {

std::wstring utf8_to_wide(std::string_view text) {
    if (text.empty())
        return {};
    int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

bool is_console_handle(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

} // namespace

ConsoleStream::ConsoleStream(DWORD standard_handle)
    : handle_(GetStdHandle(standard_handle)), console_(is_console_handle(handle_)) {}

void ConsoleStream::write(std::wstring_view text) {
    if (failure_)
        return;
    if (!console_) {
        write_bytes(utf8_from_utf16(text));
        return;
    }
    // In pieces: very long writes to a console can fail as a whole.
    constexpr size_t PIECE = 16 * 1024;
    for (size_t start = 0; start < text.size(); start += PIECE) {
        const size_t count = std::min(PIECE, text.size() - start);
        DWORD written = 0;
        if (!WriteConsoleW(handle_, text.data() + start, static_cast<DWORD>(count), &written,
                           nullptr)) {
            fail(GetLastError());
            return;
        }
    }
}

void ConsoleStream::write_utf8(std::string_view text) {
    if (failure_)
        return;
    if (console_)
        write(utf8_to_wide(text));
    else
        write_bytes(text);
}

void ConsoleStream::write_bytes(std::string_view bytes) {
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) {
        fail(ERROR_INVALID_HANDLE); // started without this stream
        return;
    }
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) ||
            written == 0) {
            fail(GetLastError()); // a closed pipe: nobody reads any more
            return;
        }
        bytes.remove_prefix(written);
    }
}

bool input_is_console() {
    return is_console_handle(GetStdHandle(STD_INPUT_HANDLE));
}

std::optional<std::wstring> read_console_line() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring line;
    wchar_t buffer[256];
    for (;;) {
        DWORD read = 0;
        if (!ReadConsoleW(input, buffer, static_cast<DWORD>(std::size(buffer)), &read, nullptr) ||
            read == 0)
            return line.empty() ? std::nullopt : std::optional<std::wstring>(line);
        line.append(buffer, read);
        size_t end = line.find(L'\n');
        if (end != std::wstring::npos) {
            line.resize(end);
            if (!line.empty() && line.back() == L'\r')
                line.pop_back();
            return line;
        }
    }
}
