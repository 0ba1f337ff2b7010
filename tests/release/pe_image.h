// Read-only view of a 64-bit PE file (an .exe) as it lies on disk: headers,
// the load-time import table and the COFF symbol table. Every read is bounds
// checked; a malformed file raises std::runtime_error.
#pragma once

#include <windows.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// DLL and function names in PE files compare without regard to ASCII case.
std::string ascii_lower_case(std::string text);

class PeImage {
  public:
    explicit PeImage(const std::filesystem::path& file);

    const IMAGE_FILE_HEADER& file_header() const { return headers_.FileHeader; }
    const IMAGE_OPTIONAL_HEADER64& optional_header() const { return headers_.OptionalHeader; }
    const std::vector<IMAGE_SECTION_HEADER>& sections() const { return sections_; }

    // Name of the section that holds `rva`, or "" when none does.
    std::string section_name_at(DWORD rva) const;
    // The DLLs the loader maps before the program starts, as stored (e.g. "KERNEL32.dll").
    std::vector<std::string> imported_dlls() const;
    // Names of the functions imported by name from `dll` (compared without regard to case).
    std::vector<std::string> functions_imported_from(const std::string& dll) const;
    // Names in the COFF symbol table (empty when the file was stripped).
    std::vector<std::string> symbol_names() const;

  private:
    template <typename T> T read_at(std::size_t offset) const;
    std::string string_at(std::size_t offset) const;
    std::size_t offset_of_rva(DWORD rva) const;
    std::vector<IMAGE_IMPORT_DESCRIPTOR> import_descriptors() const;

    std::vector<char> bytes_;
    IMAGE_NT_HEADERS64 headers_{};
    std::vector<IMAGE_SECTION_HEADER> sections_;
};
