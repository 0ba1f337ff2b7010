// A misbehaving stand-in for the system's reg.exe, planted by the robustness
// tests. What it does comes from DORVANEL_FAKE_REG_MODE; it is called as
// "reg export KEY FILE /y" like the real tool.
#include <windows.h>

#include <string>

namespace {

std::wstring mode() {
    wchar_t buffer[64] = {};
    DWORD length = GetEnvironmentVariableW(L"DORVANEL_FAKE_REG_MODE", buffer, 64);
    return length > 0 && length < 64 ? std::wstring(buffer, length) : std::wstring();
}

void write_file(const wchar_t* path, const std::wstring& text, bool with_bom) {
    HANDLE file =
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    if (with_bom)
        WriteFile(file, "\xFF\xFE", 2, &written, nullptr);
    WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written,
              nullptr);
    CloseHandle(file);
}

// "HKLM\X" -> "HKEY_LOCAL_MACHINE\X", enough for the tests' keys.
std::wstring long_key(std::wstring key) {
    if (key.rfind(L"HKLM\\", 0) == 0)
        return L"HKEY_LOCAL_MACHINE" + key.substr(4);
    if (key.rfind(L"HKCU\\", 0) == 0)
        return L"HKEY_CURRENT_USER" + key.substr(4);
    return key;
}

// The key as a careless tool would upper-case it: by full case mapping, so
// "Straße" becomes "STRASSE" and the Kelvin sign becomes K, naming other keys.
std::wstring fully_upper_cased(const std::wstring& key) {
    std::wstring upper;
    for (wchar_t c : key) {
        if (c == L'\u00DF')
            upper += L"SS";
        else if (c == L'\u212A')
            upper += L'K';
        else
            upper += c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    }
    return upper;
}

void flood(HANDLE stream, size_t bytes) {
    std::string chunk(64 * 1024, 'x');
    for (size_t sent = 0; sent < bytes; sent += chunk.size()) {
        DWORD written = 0;
        if (!WriteFile(stream, chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr))
            return;
    }
}

// Starts this program again in "hang" mode; the child inherits the output pipes.
void leave_hanging_child(const wchar_t* self) {
    SetEnvironmentVariableW(L"DORVANEL_FAKE_REG_MODE", L"hang");
    std::wstring command = L"\"" + std::wstring(self) + L"\" hang";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    if (CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       nullptr, &startup, &info)) {
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring what = mode();
    const wchar_t* file = argc >= 4 ? argv[3] : L"";
    std::wstring key = argc >= 3 ? long_key(argv[2]) : L"";
    std::wstring header = L"Windows Registry Editor Version 5.00\r\n\r\n";
    if (what == L"hang") {
        Sleep(INFINITE);
    } else if (what == L"no_file") {
        DeleteFileW(file);
    } else if (what == L"empty") {
        write_file(file, L"", false);
    } else if (what == L"no_bom") {
        write_file(file, header + L"[" + key + L"]\r\n\"Start\"=dword:00000003\r\n", false);
    } else if (what == L"cut") { // a full disk: the value lines never arrived
        write_file(file, header + L"[" + key + L"]\r\n\"Desc", true);
    } else if (what == L"other_key") {
        write_file(file, header + L"[" + key + L"Other]\r\n\"Start\"=dword:00000003\r\n", true);
    } else if (what == L"no_value") {
        write_file(file, header + L"[" + key + L"]\r\n\"Begin\"=dword:00000003\r\n", true);
    } else if (what == L"upper_cased_key") {
        write_file(file,
                   header + L"[" + fully_upper_cased(key) + L"]\r\n\"Start\"=dword:00000003\r\n",
                   true);
    } else if (what == L"flood") {
        flood(GetStdHandle(STD_ERROR_HANDLE), 20 * 1024 * 1024);
        return 1;
    } else if (what == L"child_holds_pipe") {
        leave_hanging_child(argv[0]);
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), "ERROR: gave up\r\n", 16, &written, nullptr);
        return 1;
    }
    return 0;
}
