// A command: the values one user action changes. Several values of one key
// are one change of that key (one backup of the key).
#pragma once

#include "registry_data/value_target.h"
#include "registry_data/start_types.h"

#include <optional>
#include <string>
#include <vector>

enum class ChangeKind {
    apply_dword, // the value editor: one DWORD at a typed or selected path
    set_start,   // one or several services' start types
    undo,        // puts back what the last command replaced
    restore,     // a key's values from a backup file, after a preview
    put_back,    // start types from a saved file or the history
};

// What this program left in a value, so that an undo can tell whether
// another hand changed it since.
struct LeftByProgram {
    std::optional<StoredValue> value; // nothing: the program removed the value
};

struct ValueChange {
    ValueTarget target;
    std::optional<StoredValue> new_value; // nothing: delete the value
    // Only in an undo plan: what the undone command left there.
    std::optional<LeftByProgram> left_by_program;
    // A typed number that no DWORD holds: refused at the write (after the
    // backup), never wrapped round; new_value is then unused.
    std::optional<WholeNumber> unfit_number;
};

// The fields of the value editor as typed; the runner checks them first.
struct TypedDword {
    ValueTarget target;
    std::wstring value_text;
    // The path came from a table selection, so a value that would be created
    // is a surprise worth a question.
    bool created_is_unexpected = false;
    // A start type chosen from the menu for one service: left alone when the
    // service already has it. A value typed in the editor is written as typed.
    bool leave_if_already_set = false;
};

struct ChangePlan {
    ChangeKind kind = ChangeKind::apply_dword;
    std::vector<ValueChange> changes;
    // apply_dword: the fields, checked and turned into `changes` by the runner.
    std::optional<TypedDword> typed;
    // apply_dword and set_start: the number written (kept whole: a number
    // that does not fit a DWORD is refused at the write, never wrapped).
    std::optional<WholeNumber> number;
    // restore: the file the values come from (named in the texts only), the
    // previewed key (every change is a value of it) and the preview question.
    std::wstring source_file;
    std::wstring restored_key;
    std::wstring restore_preview;
    // restore: the key does not exist now; the import creates it.
    bool restore_creates_key = false;
    // undo: the journal's command it puts back (the journal then knows it undone).
    std::optional<std::wstring> undoes;
};

// A Start (and, when given, DelayedAutostart) change of each service, in order.
ChangePlan set_start_plan(const std::vector<std::wstring>& services, const WholeNumber& start,
                          std::optional<std::uint32_t> delayed_autostart = std::nullopt);
// The value editor's write, checked and built by the runner.
ChangePlan apply_dword_plan(TypedDword typed);

// "HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\{service}"
std::wstring service_key_path(std::wstring_view service);
