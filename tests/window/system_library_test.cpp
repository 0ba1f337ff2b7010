// Libraries that are not known system DLLs are taken from System32 only: a DLL
// of the same name planted beside the program or in the working folder is never
// loaded in their place.
#include "window/system_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using SetWindowThemeFunction = HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR);

std::filesystem::path system_folder() {
    wchar_t folder[MAX_PATH] = {};
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return std::filesystem::path(std::wstring(folder, length));
}

std::filesystem::path program_folder() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return std::filesystem::path(self).parent_path();
}

// A loadable DLL copied under a name that exists nowhere in System32, removed again
// at the end of the test.
class PlantedLibrary {
  public:
    PlantedLibrary(const std::filesystem::path& folder, const std::wstring& name)
        : path_(folder / name) {
        std::filesystem::copy_file(system_folder() / L"version.dll", path_,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    ~PlantedLibrary() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    PlantedLibrary(const PlantedLibrary&) = delete;
    PlantedLibrary& operator=(const PlantedLibrary&) = delete;

  private:
    std::filesystem::path path_;
};

TEST(SystemLibrary, LoadsASystemDllAndFindsItsExports) {
    SystemLibrary uxtheme(L"uxtheme.dll");
    ASSERT_TRUE(uxtheme.loaded());
    EXPECT_NE(uxtheme.procedure<SetWindowThemeFunction>("SetWindowTheme"), nullptr);
    EXPECT_EQ(uxtheme.procedure<SetWindowThemeFunction>("NoSuchExportAnywhere"), nullptr);
}

TEST(SystemLibrary, IsEmptyWhenTheLibraryIsMissing) {
    SystemLibrary missing(L"dorvanel_no_such_library.dll");
    EXPECT_FALSE(missing.loaded());
    EXPECT_EQ(missing.procedure<SetWindowThemeFunction>("SetWindowTheme"), nullptr);
}

TEST(SystemLibrary, NeverLoadsADllPlantedBesideTheProgramOrInTheWorkingFolder) {
    const std::wstring name = L"dorvanel_planted_probe.dll";
    PlantedLibrary beside_program(program_folder(), name);
    PlantedLibrary in_working_folder(std::filesystem::current_path(), name);

    // The plain search would take the planted copy...
    HMODULE searched = LoadLibraryW(name.c_str());
    ASSERT_NE(searched, nullptr)
        << "the planted copy must be loadable for this test to mean anything";
    FreeLibrary(searched);
    // ...the system-folder-only load does not.
    SystemLibrary library(name.c_str());
    EXPECT_FALSE(library.loaded());
}

} // namespace
