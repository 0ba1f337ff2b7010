// What each kind of change does its own way in the one sequence every write
// goes through: its confirmation, its final message, the title of its
// failure, the keys it backs up and the few steps it takes otherwise. One
// row per kind, so that a new kind is one row and the runner asks the row,
// never the kind.
#pragma once

#include "core/change_plan.h"

#include <string_view>

// The question asked before anything is backed up or written.
enum class KindConfirmation {
    typed_value,     // the value editor's DWORD, or one row's start type from the menu
    start_types,     // the services and the start type they get, with the stop offer
    undo_lines,      // what the undo puts back, and what changed since
    restore_preview, // the preview made when the file was read
    each_value,      // every value with its data now and after
};

// The box that ends a command that wrote.
enum class KindFinalMessage {
    registry_updated,    // "Registry updated"
    start_types_summary, // one value as above; several: "N of M changed"
    undo_failures,       // nothing, unless something could not be put back
    restore_outcome,     // "Restored", or the values that do not hold the file's data
};

enum class KindBackups {
    each_changed_key,         // every key a change writes to, once
    restored_key_if_it_exists // the key as it is now; a key the restore creates has none
};

// What a command with no change left to make tells.
enum class KindNothingToDo {
    silent,                 // ends as nothing to do
    no_change_to_undo,      // "There is no change of this session to undo."
    restore_nothing_differs // the file holds what the key holds, unless the key is created
};

enum class KindLeavesEqualStartTypes {
    never,                // written as asked
    always,               // services that already have the start type are left out
    when_chosen_from_menu // only when the typed plan asks for it
};

struct ChangeKindTraits {
    ChangeKind kind;
    KindConfirmation confirmation;
    KindFinalMessage final_message;
    std::wstring_view failure_title;
    KindBackups backups;
    KindNothingToDo nothing_to_do;
    KindLeavesEqualStartTypes leaves_equal_start_types;
    // The value editor's fields, checked and turned into the one change.
    bool typed_fields;
    // One number for every Start: the driver-only question, the target
    // warnings, the number in the log and the per-user template offer.
    bool one_number;
    // One key's values in one import: read in one pass, the key created when
    // missing, no steps told.
    bool one_key_import;
    // Values changed since the confirmation and kept out by the person
    // leave the whole command unwritten.
    bool all_or_nothing;
    // Puts back the last command: logs "Undid", and takes what it put back
    // out of the undo record instead of making a new one.
    bool undoes_last;
    // A batch's summary counts services (their Start), not every value.
    bool counts_services;
};

// The row of the kind.
const ChangeKindTraits& traits_of(ChangeKind kind);
