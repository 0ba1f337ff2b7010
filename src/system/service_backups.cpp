#include "system/service_backups.h"

#include "system/backup_export.h"
#include "system/held_backup_folder.h"
#include "system/key_tree_read.h"
#include "registry_data/reg_text_writer.h"
#include "registry_data/errors.h"
#include "registry_data/reg_file.h"
#include "system/registry_access.h"
#include "system/system_error.h"
#include "system/temporary_file.h"
#include "text/registry_name.h"
#include "text/unicode_text.h"

#include <windows.h>

namespace {

constexpr std::wstring_view SERVICES_SECTION =
    L"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\";

struct Line {
    size_t start;
    size_t end; // past the line's own end (CR LF, LF or CR), as the import reads lines
};

std::vector<Line> lines_of(std::wstring_view text) {
    std::vector<Line> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring_view::npos)
            end = text.size();
        else if (text[end] == L'\r' && end + 1 < text.size() && text[end + 1] == L'\n')
            end += 2;
        else
            end += 1;
        lines.push_back({start, end});
        start = end;
    }
    return lines;
}

// The key of a section line ("[KEY]" and its line end), or nothing.
std::optional<std::wstring_view> section_key(std::wstring_view line) {
    while (!line.empty() && (line.back() == L'\r' || line.back() == L'\n'))
        line.remove_suffix(1);
    if (line.size() < 2 || line.front() != L'[' || line.back() != L']')
        return std::nullopt;
    return line.substr(1, line.size() - 2);
}

// The service a section belongs to: the first name below the services key.
std::optional<std::wstring_view> service_of(std::wstring_view key) {
    if (key.size() <= SERVICES_SECTION.size() ||
        !same_registry_name(key.substr(0, SERVICES_SECTION.size()), SERVICES_SECTION))
        return std::nullopt;
    key.remove_prefix(SERVICES_SECTION.size());
    return key.substr(0, key.find(L'\\'));
}

// A section line cut in two by a line break in a key's name: "[KEY" with no
// "]" (the import reads a lone CR or LF as a line end too). The lines up to
// the next whole section line belong to that key. When the break lies in a
// subkey's name, the service is known and its backup gets the cut lines (and
// then fails to verify, as a single export of that key would); when it lies
// in the service's own name, the lines belong to no other service.
std::optional<std::optional<std::wstring_view>> service_of_cut_section(std::wstring_view line) {
    if (line.empty() || line.front() != L'[' || section_key(line))
        return std::nullopt;
    while (!line.empty() && (line.back() == L'\r' || line.back() == L'\n'))
        line.remove_suffix(1);
    std::wstring_view key = line.substr(1);
    const std::optional<std::wstring_view> service = service_of(key);
    if (!service || key.size() == SERVICES_SECTION.size() + service->size())
        return std::optional<std::wstring_view>();
    return service;
}

std::string utf16le_with_bom(std::wstring_view text) {
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + text.size() * 2);
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    return bytes;
}

} // namespace

ServicesExportParts split_services_export(std::wstring_view text,
                                          const std::vector<std::wstring>& services) {
    const std::vector<Line> lines = lines_of(text);
    ServicesExportParts parts;
    parts.services.resize(services.size());
    // Each service's sections, in one run: the key and then its subkeys.
    RegistryNameMap<std::wstring> blocks;
    std::optional<std::wstring> current;
    bool header_done = false;
    for (const Line& line : lines) {
        const std::wstring_view line_text = text.substr(line.start, line.end - line.start);
        if (std::optional<std::wstring_view> key = section_key(line_text)) {
            header_done = true;
            const std::optional<std::wstring_view> service = service_of(*key);
            current = service ? std::optional<std::wstring>(*service) : std::nullopt;
        } else if (header_done) {
            if (const auto cut = service_of_cut_section(line_text))
                current = *cut ? std::optional<std::wstring>(**cut) : std::nullopt;
        }
        if (!header_done)
            parts.header += line_text;
        else if (current)
            blocks[*current] += line_text;
    }
    for (size_t index = 0; index < services.size(); ++index) {
        const auto found = blocks.find(services[index]);
        if (found != blocks.end())
            parts.services[index] = found->second;
    }
    return parts;
}

namespace {

// One service's key tree as read, and the file's bytes written from it.
struct TreeBackup {
    RegFile read;
    std::string bytes;
};

// Each service's key tree, read once, in order; nothing when a key is missing
// or a name of a tree has no .reg line: the reg tool's export then makes the
// batch, and its checks say which key failed and why, as they always did.
std::optional<std::vector<TreeBackup>> service_trees(const std::vector<std::wstring>& services) {
    std::vector<TreeBackup> trees;
    trees.reserve(services.size());
    for (const std::wstring& service : services) {
        std::optional<RegFile> tree = read_key_tree(HKEY_LOCAL_MACHINE, L"HKLM",
                                                    std::wstring(SERVICES_PATH) + L"\\" + service);
        if (!tree)
            return std::nullopt;
        std::string bytes;
        try {
            bytes = reg_file_bytes(*tree);
        } catch (const AppError&) {
            return std::nullopt;
        }
        trees.push_back({std::move(*tree), std::move(bytes)});
    }
    return trees;
}

// Removes the files of a batch that will write nothing: they would only
// record a change that never happened.
void remove_files(const std::vector<std::wstring>& files) {
    for (const std::wstring& file : files)
        DeleteFileW(file.c_str());
}

// The backups written by this program from one read of each key: no process
// per batch, and the read the file is written from is the read it is
// compared with.
std::vector<std::wstring> write_service_backups(const HeldBackupFolder& folder,
                                                std::wstring_view timestamp,
                                                const std::vector<std::wstring>& services,
                                                const std::vector<TreeBackup>& trees,
                                                std::optional<std::wstring_view> value_name) {
    std::vector<std::wstring> files;
    files.reserve(services.size());
    for (size_t index = 0; index < services.size(); ++index) {
        try {
            files.push_back(keep_verified_backup_of_read(folder, timestamp, trees[index].read,
                                                         trees[index].bytes, value_name));
        } catch (const AppError& error) {
            remove_files(files);
            throw AppError(L"The backup of " + services[index] + L" failed: " + error.message());
        }
    }
    return files;
}

} // namespace

std::vector<std::wstring> export_service_backups(const std::vector<std::wstring>& services,
                                                 std::optional<std::wstring_view> value_name,
                                                 const ProcessLimits& limits,
                                                 const std::wstring& into_folder) {
    if (services.empty())
        return {};
    const HeldBackupFolder folder(ensure_backup_folder(into_folder));
    const std::wstring timestamp = backup_timestamp_now();
    std::optional<std::vector<TreeBackup>> trees;
    try {
        trees = service_trees(services);
    } catch (const SystemError&) {
        // A tree that cannot be read: the export tells what it meets there.
    }
    if (trees)
        return write_service_backups(folder, timestamp, services, *trees, value_name);
    // Removed at the end, whatever happens.
    const unique_temporary_file whole = new_temporary_file(L"dvb");
    run_reg_export(L"HKLM\\" + std::wstring(SERVICES_PATH), whole.get(), limits);
    const ServicesExportParts parts =
        split_services_export(decode_reg_file_bytes(read_whole_file(whole.get())), services);

    std::vector<std::wstring> files;
    for (size_t index = 0; index < services.size(); ++index) {
        const std::wstring path =
            L"HKEY_LOCAL_MACHINE\\" + std::wstring(SERVICES_PATH) + L"\\" + services[index];
        const std::wstring text = parts.header + parts.services[index].value_or(L"");
        try {
            files.push_back(
                keep_verified_backup(folder, timestamp, path, utf16le_with_bom(text), value_name));
        } catch (const AppError& error) {
            // Nothing will be written: the batch's other files would only
            // record a change that never happened.
            remove_files(files);
            throw ServiceBackupFailed(index, services[index], error.message());
        }
    }
    return files;
}
