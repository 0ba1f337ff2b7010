// The History: every .reg file in the backups folder, newest first, each with
// what it holds and, for a backup of one service key, its start type beside
// the one the service has now; and the same files as changes, the backups of
// one command on one line.
#pragma once

#include "core/backup_description.h"
#include "core/computer.h"

#include <cstdint>
#include <string>
#include <vector>

struct HistoryEntry {
    std::wstring service_words; // one service key: its display name, else its key name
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

// One line of the History: the files of one change (see group_into_changes).
struct HistoryChange {
    std::vector<HistoryEntry> files; // by name
    std::uint64_t written = 0;       // the newest file's
    std::wstring written_text;
    std::wstring what;       // the services in words, or what the file holds
    std::wstring in_file;    // the start type the files hold, "mixed" or empty
    std::wstring now;        // the services' start type now, "mixed" or empty
    std::wstring files_text; // the file's name, or "N files"
};

// read_backup_history as changes, newest first. The start types of now are
// read in one call for all the services.
std::vector<HistoryChange> read_history_changes(const std::wstring& folder, Computer& computer);

// "yyyy-mm-dd hh:mm:ss" in local time of a UTC time in 100 ns since 1601.
std::wstring local_time_text(std::uint64_t written);
