#include "support/windows_texts.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

std::wstring folder_of_test_program() {
    wchar_t own[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    const std::wstring program(own);
    return program.substr(0, program.rfind(L'\\'));
}

std::wstring system_folder() {
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return folder;
}

// Wine has modules of its own by some of these names (spoolsv.exe,
// wuaueng.dll) and loads them in place of a file of that name unless told
// to take the file: its DllOverrides key, read at each load, names a DLL
// without ".dll" and a program with its ".exe".
void prefer_the_file_to_wines_own(std::wstring file_name) {
    if (file_name.size() > 4 && _wcsicmp(file_name.c_str() + file_name.size() - 4, L".dll") == 0)
        file_name.resize(file_name.size() - 4);
    const wchar_t native[] = L"native";
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\DllOverrides", file_name.c_str(),
                              REG_SZ, native, sizeof(native)),
              ERROR_SUCCESS);
}

} // namespace

void install_text_dll(TextDll dll, const std::wstring& file_name) {
    const std::wstring source =
        folder_of_test_program() +
        (dll == TextDll::spooler ? L"\\spooler_texts.dll" : L"\\regsvc_texts.dll");
    const std::wstring target = system_folder() + L"\\" + file_name;
    ASSERT_TRUE(CopyFileW(source.c_str(), target.c_str(), FALSE))
        << "could not copy the stand-in to system32 (error " << GetLastError() << ")";
    prefer_the_file_to_wines_own(file_name);
}

void install_windows_text_stand_ins() {
    install_text_dll(TextDll::spooler, L"spoolsv.exe");
    install_text_dll(TextDll::spooler, L"wuaueng.dll");
    install_text_dll(TextDll::regsvc, L"regsvc.dll");
}
