#include "system/file_bytes.h"

#include "registry_data/errors.h"

#include <filesystem>
#include <fstream>

void write_file_bytes(const std::wstring& path, std::string_view bytes) {
    std::ofstream stream(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    if (stream)
        stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (stream)
        stream.close();
    if (!stream)
        throw AppError(L"Could not write " + path + L".");
}
