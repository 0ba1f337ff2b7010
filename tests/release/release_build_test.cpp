// Checks the built VirelakDorvanel.exe (and the console program dorvanel.exe)
// beside this test program: the hardening flags in its PE header, the DLLs it
// imports at load time, its manifest and its version resource.
#include "pe_image.h"

#include <app_config.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

std::filesystem::path built_program(const wchar_t* name = L"VirelakDorvanel.exe") {
    std::wstring self(MAX_PATH, L'\0');
    DWORD length = 0;
    while ((length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()))) ==
           self.size())
        self.resize(self.size() * 2);
    self.resize(length);
    return std::filesystem::path(self).parent_path() / name;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Windows' known DLLs (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs,
// plus ntdll and kernelbase, which are always mapped): the loader takes them from
// System32 whatever lies in the program's folder. Any other load-time import would
// be searched for beside the program first.
const std::set<std::string> KNOWN_DLLS = {
    "advapi32.dll", "clbcatq.dll", "combase.dll",  "comdlg32.dll", "coml2.dll",    "difxapi.dll",
    "gdi32.dll",    "gdiplus.dll", "imagehlp.dll", "imm32.dll",    "kernel32.dll", "kernelbase.dll",
    "msctf.dll",    "msvcrt.dll",  "normaliz.dll", "nsi.dll",      "ntdll.dll",    "ole32.dll",
    "oleaut32.dll", "psapi.dll",   "rpcrt4.dll",   "sechost.dll",  "setupapi.dll", "shcore.dll",
    "shell32.dll",  "shlwapi.dll", "user32.dll",   "wldap32.dll",  "ws2_32.dll",
};

// comctl32 is not a known DLL, but the manifest's dependency on Common Controls 6
// makes the loader take it from the side-by-side store (WinSxS) before any folder
// search; ReleaseBuild.ManifestBindsCommonControlsSixFromTheSystemStore checks that.
const std::string SIDE_BY_SIDE_COMCTL32 = "comctl32.dll";

class ReleaseBuild : public testing::Test {
  protected:
    static void SetUpTestSuite() { image = new PeImage(built_program()); }
    static void TearDownTestSuite() {
        delete image;
        image = nullptr;
    }
    static PeImage* image;
};
PeImage* ReleaseBuild::image = nullptr;

TEST_F(ReleaseBuild, HeaderAsksForHighEntropyAslrDepAndTerminalServerAwareness) {
    struct Flag {
        WORD bit;
        const char* name;
    };
    const Flag required[] = {
        {IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE, "DYNAMIC_BASE (ASLR)"},
        {IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA, "HIGH_ENTROPY_VA"},
        {IMAGE_DLLCHARACTERISTICS_NX_COMPAT, "NX_COMPAT (DEP)"},
        {IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE, "TERMINAL_SERVER_AWARE"},
    };
    WORD flags = image->optional_header().DllCharacteristics;
    for (const Flag& flag : required)
        EXPECT_TRUE(flags & flag.bit)
            << flag.name << " missing from DllCharacteristics 0x" << std::hex << flags;
    EXPECT_EQ(image->file_header().Machine, IMAGE_FILE_MACHINE_AMD64);
    EXPECT_GT(image->optional_header().ImageBase, 0xFFFFFFFFull)
        << "high-entropy ASLR wants a base above 4 GB";
}

TEST_F(ReleaseBuild, KeepsItsRelocationsSoAslrCanMoveIt) {
    // Without relocations Windows cannot rebase the image and loads it at its
    // preferred address every time, whatever DYNAMIC_BASE says.
    EXPECT_FALSE(image->file_header().Characteristics & IMAGE_FILE_RELOCS_STRIPPED);
    const IMAGE_DATA_DIRECTORY& relocations =
        image->optional_header().DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC];
    EXPECT_GT(relocations.Size, 0u);
    EXPECT_EQ(image->section_name_at(relocations.VirtualAddress), ".reloc");
}

TEST_F(ReleaseBuild, HasNoLinkTimeStamp) {
    // A time stamp would make every build's bytes different.
    EXPECT_EQ(image->file_header().TimeDateStamp, 0u);
}

TEST_F(ReleaseBuild, ImportsOnlyKnownSystemDllsAtLoadTime) {
    std::vector<std::string> dlls = image->imported_dlls();
    ASSERT_FALSE(dlls.empty());
    for (const std::string& dll : dlls) {
        std::string name = ascii_lower_case(dll);
        EXPECT_TRUE(KNOWN_DLLS.count(name) || name == SIDE_BY_SIDE_COMCTL32)
            << dll << " is imported at load time but is not a known DLL: the loader would "
            << "look for it in the program's folder first. Load it from System32 when needed "
            << "(SystemLibrary).";
    }
    for (const std::string& dll : dlls)
        EXPECT_NE(ascii_lower_case(dll), "uxtheme.dll");
}

TEST_F(ReleaseBuild, RestrictsDllSearchAndLoadsLibrariesFromSystem32) {
    std::vector<std::string> kernel32 = image->functions_imported_from("kernel32.dll");
    EXPECT_TRUE(contains(kernel32, "SetDefaultDllDirectories"));
    EXPECT_TRUE(contains(kernel32, "LoadLibraryExW"));
}

TEST_F(ReleaseBuild, HasStackProtectionAndCheckedCallsLinkedIn) {
    std::vector<std::string> symbols = image->symbol_names();
    ASSERT_FALSE(symbols.empty()) << "no symbol table to inspect";
    EXPECT_TRUE(contains(symbols, "__stack_chk_fail")) << "-fstack-protector-strong missing";
    EXPECT_TRUE(contains(symbols, "__stack_chk_guard")) << "-fstack-protector-strong missing";
    // __chk_fail comes with the stack protector's own object; only fortified calls
    // bring in the checked copies (__memcpy_chk, __strcpy_chk, ...).
    bool has_checked_call =
        std::any_of(symbols.begin(), symbols.end(), [](const std::string& name) {
            return name.starts_with("__") && name.ends_with("_chk");
        });
    EXPECT_TRUE(has_checked_call) << "_FORTIFY_SOURCE missing";
}

std::string manifest_of(const std::filesystem::path& program) {
    HMODULE module = LoadLibraryExW(program.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        return "";
    std::string text;
    if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST))
        if (HGLOBAL loaded = LoadResource(module, found))
            text.assign(static_cast<const char*>(LockResource(loaded)),
                        SizeofResource(module, found));
    FreeLibrary(module);
    return text;
}

TEST_F(ReleaseBuild, ManifestBindsCommonControlsSixFromTheSystemStore) {
    std::string manifest = manifest_of(built_program());
    ASSERT_FALSE(manifest.empty()) << "no manifest resource 1";
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos);
    EXPECT_NE(manifest.find("publicKeyToken=\"6595b64144ccf1df\""), std::string::npos);
    EXPECT_NE(manifest.find("name=\"Virelak.Windows.Dorvanel\" version=\"" +
                            std::string(DORVANEL_FILE_VERSION_STRING) + "\""),
              std::string::npos)
        << "the manifest carries the project version";
}

std::vector<BYTE> version_info(const std::filesystem::path& program) {
    DWORD size = GetFileVersionInfoSizeW(program.c_str(), nullptr);
    std::vector<BYTE> info(size);
    if (size == 0 || !GetFileVersionInfoW(program.c_str(), 0, size, info.data()))
        info.clear();
    return info;
}

std::wstring version_string(const std::vector<BYTE>& info, const std::wstring& name) {
    void* value = nullptr;
    UINT length = 0;
    std::wstring query = L"\\StringFileInfo\\040904B0\\" + name;
    if (!VerQueryValueW(info.data(), query.c_str(), &value, &length) || length == 0)
        return L"";
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

std::wstring widen(const char* ascii) {
    return std::wstring(ascii, ascii + std::strlen(ascii));
}

TEST_F(ReleaseBuild, VersionResourceCarriesTheProjectVersionAndTheLicence) {
    std::wstring program = built_program().wstring();
    DWORD size = GetFileVersionInfoSizeW(program.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    DWORD expected_high = MAKELONG(DORVANEL_VERSION_MINOR, DORVANEL_VERSION_MAJOR);
    DWORD expected_low = MAKELONG(0, DORVANEL_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, expected_high);
    EXPECT_EQ(fixed->dwFileVersionLS, expected_low);
    EXPECT_EQ(fixed->dwProductVersionMS, expected_high);
    EXPECT_EQ(fixed->dwProductVersionLS, expected_low);

    EXPECT_EQ(version_string(info, L"FileVersion"), widen(DORVANEL_FILE_VERSION_STRING));
    EXPECT_EQ(version_string(info, L"ProductVersion"), DORVANEL_VERSION_TEXT);
    EXPECT_EQ(version_string(info, L"LegalCopyright"), L"Copyright (c) 2026 Virelak");
    EXPECT_NE(version_string(info, L"Comments").find(L"MIT License"), std::wstring::npos);
}

// The console program: a console-subsystem image with the same hardening,
// the same DLL rule and the same version.
TEST(ConsoleProgramBuild, IsAHardenedConsoleImageWithTheProjectVersion) {
    const std::filesystem::path program = built_program(L"dorvanel.exe");
    PeImage console(program);
    EXPECT_EQ(console.optional_header().Subsystem, IMAGE_SUBSYSTEM_WINDOWS_CUI);
    const WORD flags = console.optional_header().DllCharacteristics;
    for (WORD bit : {IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE, IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA,
                     IMAGE_DLLCHARACTERISTICS_NX_COMPAT,
                     IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE})
        EXPECT_TRUE(flags & bit) << "DllCharacteristics 0x" << std::hex << flags << " lacks 0x" << bit;
    EXPECT_EQ(console.file_header().TimeDateStamp, 0u);
    for (const std::string& dll : console.imported_dlls())
        EXPECT_TRUE(KNOWN_DLLS.count(ascii_lower_case(dll))) << dll << " is not a known DLL";
    EXPECT_TRUE(contains(console.functions_imported_from("kernel32.dll"), "SetDefaultDllDirectories"));
    EXPECT_TRUE(contains(console.symbol_names(), "__stack_chk_fail"));

    const std::vector<BYTE> info = version_info(program);
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(version_string(info, L"FileVersion"), widen(DORVANEL_FILE_VERSION_STRING));
    EXPECT_EQ(version_string(info, L"OriginalFilename"), L"dorvanel.exe");
    // Runs as invoked: a script's elevation is the script's business.
    EXPECT_NE(manifest_of(program).find("level=\"asInvoker\""), std::string::npos);
}

} // namespace
