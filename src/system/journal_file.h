// The journal's file: "dorvanel-journal.jsonl" in the backups folder of the
// computer (another computer's sub-folder, as backups_folder_of gives it),
// beside the backups it names. Each record is appended and flushed to disk
// before append returns; past JOURNAL_SIZE_LIMIT the oldest finished
// commands move to "dorvanel-journal-yyyymmdd_hhmmss.jsonl" beside it.
#pragma once

#include "core/change_journal.h"
#include "core/computer.h"

#include <string>
#include <vector>

inline constexpr std::wstring_view JOURNAL_FILE_NAME = L"dorvanel-journal.jsonl";

class JournalFile : public ChangeJournal {
  public:
    // folder: the backups folder (empty: the usual one); the computer gives
    // its own sub-folder of it and its name.
    explicit JournalFile(const Computer& computer, std::wstring folder = {},
                         size_t size_limit = JOURNAL_SIZE_LIMIT);

    JournalStamp new_stamp() override;
    void append(const JournalRecord& record) override;
    std::vector<JournalRecord> records() override;

    // The folder the journal is in; not created.
    std::wstring folder() const;

  private:
    void keep_within_limit(const std::wstring& file);

    const Computer& computer_;
    std::wstring folder_;
    size_t size_limit_;
};

// The journal files of folder, oldest first: the dated ones moved out, then
// the journal itself. Empty when there are none.
std::vector<std::wstring> journal_files_in(const std::wstring& folder);
// Every whole record of those files, oldest first; throws SystemError when
// one cannot be read.
std::vector<JournalRecord> journal_records_in(const std::wstring& folder);
