#include "pe_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

std::string section_name(const IMAGE_SECTION_HEADER& section) {
    const char* name = reinterpret_cast<const char*>(section.Name);
    return std::string(name, strnlen(name, IMAGE_SIZEOF_SHORT_NAME));
}

constexpr std::size_t COFF_SYMBOL_SIZE = 18;

} // namespace

std::string ascii_lower_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

PeImage::PeImage(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        throw std::runtime_error("cannot open " + file.string());
    bytes_.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());

    auto dos = read_at<IMAGE_DOS_HEADER>(0);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE)
        throw std::runtime_error("no MZ signature");
    headers_ = read_at<IMAGE_NT_HEADERS64>(static_cast<std::size_t>(dos.e_lfanew));
    if (headers_.Signature != IMAGE_NT_SIGNATURE ||
        headers_.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
        throw std::runtime_error("not a PE32+ image");
    std::size_t first_section = static_cast<std::size_t>(dos.e_lfanew) +
                                offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                                headers_.FileHeader.SizeOfOptionalHeader;
    for (WORD index = 0; index < headers_.FileHeader.NumberOfSections; ++index)
        sections_.push_back(
            read_at<IMAGE_SECTION_HEADER>(first_section + index * sizeof(IMAGE_SECTION_HEADER)));
}

template <typename T> T PeImage::read_at(std::size_t offset) const {
    if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T))
        throw std::runtime_error("read past the end of the file at " + std::to_string(offset));
    T value;
    std::memcpy(&value, bytes_.data() + offset, sizeof(T));
    return value;
}

std::string PeImage::string_at(std::size_t offset) const {
    if (offset >= bytes_.size())
        throw std::runtime_error("string past the end of the file");
    const char* start = bytes_.data() + offset;
    const char* end = std::find(start, bytes_.data() + bytes_.size(), '\0');
    return std::string(start, end);
}

std::size_t PeImage::offset_of_rva(DWORD rva) const {
    for (const IMAGE_SECTION_HEADER& section : sections_)
        if (rva >= section.VirtualAddress && rva - section.VirtualAddress < section.SizeOfRawData)
            return section.PointerToRawData + (rva - section.VirtualAddress);
    throw std::runtime_error("address " + std::to_string(rva) + " lies in no section");
}

std::string PeImage::section_name_at(DWORD rva) const {
    for (const IMAGE_SECTION_HEADER& section : sections_)
        if (rva >= section.VirtualAddress &&
            rva - section.VirtualAddress <
                std::max(section.Misc.VirtualSize, section.SizeOfRawData))
            return section_name(section);
    return "";
}

std::vector<IMAGE_IMPORT_DESCRIPTOR> PeImage::import_descriptors() const {
    const IMAGE_DATA_DIRECTORY& directory =
        optional_header().DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    std::vector<IMAGE_IMPORT_DESCRIPTOR> descriptors;
    if (directory.VirtualAddress == 0)
        return descriptors;
    std::size_t offset = offset_of_rva(directory.VirtualAddress);
    for (;; offset += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        auto descriptor = read_at<IMAGE_IMPORT_DESCRIPTOR>(offset);
        if (descriptor.Name == 0)
            return descriptors;
        descriptors.push_back(descriptor);
    }
}

std::vector<std::string> PeImage::imported_dlls() const {
    std::vector<std::string> names;
    for (const IMAGE_IMPORT_DESCRIPTOR& descriptor : import_descriptors())
        names.push_back(string_at(offset_of_rva(descriptor.Name)));
    return names;
}

std::vector<std::string> PeImage::functions_imported_from(const std::string& dll) const {
    std::vector<std::string> functions;
    for (const IMAGE_IMPORT_DESCRIPTOR& descriptor : import_descriptors()) {
        if (ascii_lower_case(string_at(offset_of_rva(descriptor.Name))) != ascii_lower_case(dll))
            continue;
        DWORD thunks =
            descriptor.OriginalFirstThunk ? descriptor.OriginalFirstThunk : descriptor.FirstThunk;
        for (std::size_t offset = offset_of_rva(thunks);; offset += sizeof(ULONGLONG)) {
            auto thunk = read_at<ULONGLONG>(offset);
            if (thunk == 0)
                break;
            if (thunk & IMAGE_ORDINAL_FLAG64)
                continue;
            // IMAGE_IMPORT_BY_NAME: a two-byte hint, then the name.
            functions.push_back(string_at(offset_of_rva(static_cast<DWORD>(thunk)) + 2));
        }
    }
    return functions;
}

std::vector<std::string> PeImage::symbol_names() const {
    std::vector<std::string> names;
    std::size_t table = file_header().PointerToSymbolTable;
    std::size_t count = file_header().NumberOfSymbols;
    if (table == 0 || count == 0)
        return names;
    std::size_t string_table = table + count * COFF_SYMBOL_SIZE;
    for (std::size_t index = 0; index < count; ++index) {
        std::size_t record = table + index * COFF_SYMBOL_SIZE;
        auto short_name = read_at<std::array<char, 8>>(record);
        if (read_at<DWORD>(record) == 0)
            names.push_back(string_at(string_table + read_at<DWORD>(record + 4)));
        else
            names.emplace_back(short_name.data(), strnlen(short_name.data(), short_name.size()));
        index += read_at<BYTE>(record + 17); // auxiliary records follow their symbol
    }
    return names;
}
