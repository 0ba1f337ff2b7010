// The History by change: the backup files of one change on one line. A batch
// (one command over many services) writes each service key's backup under
// one timestamp, so the files on disk say which change they belong to, and a
// History read after a restart shows the same lines. Pure text work.
#pragma once

#include "text/counted_noun.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the grouping needs to know of a file.
struct HistoryFileFacts {
    std::wstring name;         // the file name, no folder
    std::uint64_t written = 0; // last write, newer is larger
    bool one_service = false;  // a backup of one service key
    // The journal's command that made the file; empty when the journal
    // names none (an older backup, or a file made by hand).
    std::wstring command = {};
};

// "20240131_235959" of a backup's name "{key}_20240131_235959.reg" or
// "{key}_20240131_235959_2.reg" (a second file of that key in that second);
// nothing for any other name.
std::optional<std::wstring> backup_stamp_of(std::wstring_view file_name);

// The History's lines as indices into files: the files the journal names
// for one command form one line (however many commands ran in that second);
// of the others, the one-service backups whose names carry the same stamp
// form one line (a change of one or many services); any other file is a
// line of its own. Lines newest first (by
// their newest file), the files of a line by name.
std::vector<std::vector<size_t>> group_into_changes(const std::vector<HistoryFileFacts>& files);

// The services of a change in words: "Print Spooler" for one; for more,
// "3 services: Print Spooler, Task Scheduler, Spooler2, …" naming at most
// `named` of them.
std::wstring change_services_text(const std::vector<std::wstring>& names, size_t named = 3);

// The one text that all of texts share, or "mixed" when they differ; empty
// for none.
std::wstring shared_or_mixed(const std::vector<std::wstring>& texts);

// "3 files" / the name of the only file.
std::wstring change_files_text(const std::vector<std::wstring>& names);

// The first `shown` names, one a line, and "and N more" on a line of its own
// when there are more: the files a question is about.
std::wstring first_names_lines(const std::vector<std::wstring>& names, size_t shown = 5);
