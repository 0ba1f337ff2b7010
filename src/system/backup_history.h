// The History: every .reg file in the backups folder, newest first, each with
// what it holds and, for a backup of one service key, its start type beside
// the one the service has now.
#pragma once

#include "core/backup_description.h"
#include "core/computer.h"

#include <cstdint>
#include <string>
#include <vector>

struct HistoryEntry {
    std::wstring path;
    std::wstring name;
    std::uint64_t written = 0; // last write, in 100 ns since 1601 (UTC)
    std::wstring written_text; // local time, "yyyy-mm-dd hh:mm:ss"
    BackupContents contents;
    std::wstring in_file; // one service key: "4 (Disabled)"; otherwise empty
    std::wstring now;     // that service's start type here now, or why there is none
};

// Every file whose name ends in .reg (any case) directly in folder, newest
// first (equal times by name). A missing folder is an empty history; a file
// that cannot be read says so in its contents; "now" is read through the
// computer. Throws SystemError when the
// folder exists and cannot be listed.
std::vector<HistoryEntry> read_backup_history(const std::wstring& folder, Computer& computer);

// "yyyy-mm-dd hh:mm:ss" in local time of a UTC time in 100 ns since 1601.
std::wstring local_time_text(std::uint64_t written);
