// What the journal tells afterwards: the account of a command that did not
// finish (its planned values compared with the registry now), told once at
// the next start of either program, and the undo of a journal command, so
// that Undo outlives the program that made the change.
#pragma once

#include "core/change_journal.h"
#include "core/computer.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class ValueFate {
    written,      // holds the planned data
    not_written,  // still holds the data from before
    changed_since // holds neither: another hand changed it since (or it cannot be read)
};

struct UnfinishedAccount {
    std::vector<ValueFate> fates; // by planned value
    // By key (a service's Start and DelayedAutostart are one service): a key
    // any of whose values changed since counts as changed since; one whose
    // values all hold the old data as not written; any other as written.
    size_t keys = 0;
    size_t written = 0;
    size_t not_written = 0;
    size_t changed_since = 0;
    bool services = false; // every key is a service's
};

// now: each planned value as it is now, as Computer::read_values gives them.
UnfinishedAccount account_of(const JournalPlanned& planned,
                             const std::vector<std::optional<std::optional<StoredValue>>>& now);

// "A change of 300 services on 2027-01-04 13:20 did not finish: 142 were
// written, 158 not. Backups → History shows them; Undo puts them back."
// undo_words: how this front end puts them back ("Undo", "dorvanel undo").
std::wstring unfinished_text(const JournalPlanned& planned, const UnfinishedAccount& account,
                             std::wstring_view undo_words);

// Finds the commands that did not finish and were not told yet, compares
// them with the registry, records that they were told and gives the texts.
// Throws AppError when the journal cannot be read.
std::vector<std::wstring> tell_unfinished_commands(ChangeJournal& journal, Computer& machine,
                                                   std::wstring_view undo_words);

// The command an undo without a name puts back: the newest one not undone
// yet that wrote something (or did not finish); nothing when there is none.
const JournalCommand* command_to_undo(const std::vector<JournalCommand>& commands);

// The plan that puts back what the journal's command wrote (a finished
// command: the values its end record names; one that did not finish: the
// values that hold its data now), as the window's Undo does; command
// nothing: the newest command not undone yet that wrote something. Nothing
// when there is no such command; throws AppError for an id the journal does
// not hold.
std::optional<ChangePlan> journal_undo_plan(ChangeJournal& journal, Computer& machine,
                                            const std::optional<std::wstring>& command);
