// What a .reg file of the backups folder holds, in the words the History
// window shows; works on any file, also one made by hand or by an earlier
// version. Pure text work: no Windows header.
#pragma once

#include "core/start_type_file.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct BackupContents {
    // "start types of N services", a key path, "N registry keys", or why the
    // file cannot be read.
    std::wstring holds;
    // The service start types the file holds, in file order (empty when none
    // or when an import would delete something under the services key).
    std::vector<ServiceStartType> start_types;
    // A backup of one service key (with or without its subkeys).
    std::optional<ServiceStartType> one_service;
    // That service's DisplayName as the file holds it, when it is plain text
    // (not a "@file,-id" resource reference); otherwise empty.
    std::wstring display_name;
};

// The name a person knows the service of a one-service backup by: its
// display name when the file holds one, else its key name; empty for any
// other file.
std::wstring service_words(const BackupContents& contents);

// Never throws for bad bytes: a file that is no .reg file says so in `holds`.
BackupContents describe_backup_file(std::string_view bytes);

// "4 (Disabled)", "7 (Unknown)".
std::wstring start_number_text(std::uint32_t start);
