// The journal: every command that writes leaves one line before its first
// write (every value it plans, with the data there now and the data it
// writes, and its backup files) and one line after its last (what was
// written, what failed). A command killed in between leaves its first line
// alone, and the next start of either program tells what it wrote. One
// record per line, UTF-8 JSON, each ending in a check of its own bytes: a
// line cut anywhere (a kill while writing) is skipped, never misread.
#pragma once

#include "core/change_plan.h"
#include "registry_data/value_target.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Who made a command, and when: filled by the journal's file side.
struct JournalStamp {
    std::wstring command; // unique: "20270104T132000123Z-1a2b3c4d" (UTC time, random part)
    std::wstring time;    // ISO 8601 with the UTC offset: "2027-01-04T14:20:00+01:00"
    std::wstring computer;
    std::wstring user;
};

// One value a command plans to change.
struct JournalValue {
    ValueTarget target;
    // The data there before the write; nothing inside: no such value;
    // nothing at all: its key could not be read.
    std::optional<std::optional<StoredValue>> old_value;
    std::optional<StoredValue> new_value; // nothing: the value is removed
    bool operator==(const JournalValue&) const = default;
};

// The first record of a command, flushed before its first write.
struct JournalPlanned {
    JournalStamp stamp;
    ChangeKind kind = ChangeKind::set_start;
    std::optional<std::wstring> undoes; // an undo: the command it puts back
    std::vector<JournalValue> values;
    std::vector<std::wstring> backups; // full paths
};

struct JournalFailure {
    size_t value = 0; // index into the planned values
    std::wstring message;
    bool operator==(const JournalFailure&) const = default;
};

// The last record of a command, flushed after its last write.
struct JournalEnded {
    std::wstring command;
    std::wstring time;
    std::vector<size_t> written; // indices into the planned values
    std::vector<JournalFailure> failed;
};

// The next start told that the command did not finish (so it is told once).
struct JournalTold {
    std::wstring command;
    std::wstring time;
};

using JournalRecord = std::variant<JournalPlanned, JournalEnded, JournalTold>;

bool operator==(const JournalStamp& left, const JournalStamp& right);
bool operator==(const JournalPlanned& left, const JournalPlanned& right);
bool operator==(const JournalEnded& left, const JournalEnded& right);
bool operator==(const JournalTold& left, const JournalTold& right);

// "set_start", "apply_dword", "undo", "restore", "put_back".
std::wstring_view change_kind_name(ChangeKind kind);

// One record as its line, ending in "\n".
std::string journal_line(const JournalRecord& record);
// The record of one line (without or with its "\n"); nothing for a line
// that is not exactly one whole record with a matching check.
std::optional<JournalRecord> parse_journal_line(std::string_view line);
// Every whole record of a journal's bytes, in order; cut and damaged lines skipped.
std::vector<JournalRecord> parse_journal(std::string_view bytes);
// The bytes to append to a journal that holds `existing` (its last bytes
// suffice): a line cut by a kill is ended first, so the new record starts
// a line of its own.
std::string journal_append_bytes(std::string_view existing, const JournalRecord& record);

// Where the records are kept: a file in the backups folder (system side),
// or memory in tests.
class ChangeJournal {
  public:
    virtual ~ChangeJournal() = default;
    // The id, time, computer and user of a new command.
    virtual JournalStamp new_stamp() = 0;
    // Appends the record and flushes it to disk before returning; throws AppError.
    virtual void append(const JournalRecord& record) = 0;
    // Every whole record of the journal itself, oldest first (the dated files
    // it moved out are left: no unfinished command is ever in them); a
    // missing journal holds none. Throws AppError when it cannot be read.
    virtual std::vector<JournalRecord> records() = 0;
};

// A command as the records tell it.
struct JournalCommand {
    JournalPlanned planned;
    std::optional<JournalEnded> ended; // nothing: it did not finish
    bool told = false;                 // its end was found missing and told
    bool undone = false;               // a later undo put (some of) it back
};

// The commands of the records, oldest first.
std::vector<JournalCommand> journal_commands(const std::vector<JournalRecord>& records);

// The size bound: once the journal passes `limit` bytes, the oldest
// finished commands go to a dated file until it holds at most half of it;
// a command that did not finish (and has not been told) always stays.
struct JournalSplit {
    std::string kept;
    std::string moved;
};
std::optional<JournalSplit> split_journal(std::string_view bytes, size_t limit);

inline constexpr size_t JOURNAL_SIZE_LIMIT = 4 * 1024 * 1024;
