// Every text the change runner shows or logs, built from plain data so that
// each one is tested without a window or a registry.
#pragma once

#include "core/service_facts.h"
#include "registry_data/value_target.h"
#include "registry_data/start_types.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::wstring_view DRIVER_ONLY_TITLE = L"Driver-only startup value";
inline constexpr std::wstring_view DRIVER_ONLY_QUESTION =
    L"Boot (0) and System (1) are normally for drivers, not regular Windows services.\n\n"
    L"Are you sure you want to continue?";
inline constexpr std::wstring_view REGISTRY_UPDATED_TEXT =
    L"Registry value updated.\n\nFor services, this changes the startup type. It may not stop an "
    L"already-running service until you stop it or reboot.";

// "path\name" as boxes and the log show it: invisible characters written as
// <U+...>, long names shortened in their middle.
std::wstring shown_target(const ValueTarget& target);
// "path\name" as the log keeps it: invisible characters marked, nothing cut.
std::wstring logged_target(const ValueTarget& target);

// True for the value name Start, compared as the registry compares names.
bool is_start_value_name(std::wstring_view name);
bool is_driver_only(const WholeNumber& value);
// The start type's label, or fallback for numbers outside the table.
std::wstring label_or(const WholeNumber& value, std::wstring_view fallback);

// The service whose own Start value the target names (a key directly under
// HKLM\SYSTEM\CurrentControlSet\Services); nothing otherwise.
std::optional<std::wstring> service_of_start_target(const ValueTarget& target);
// The key's last name: the service of a services-key path.
std::wstring last_key_name(std::wstring_view path);

// "A, B and 3 more": at most `limit` names, then the count of the rest.
std::wstring join_names_at_most(const std::vector<std::wstring>& names, size_t limit = 10);

// What the value at a target holds now, as the target warnings need it.
struct TargetState {
    bool key_readable = false;        // false: the key is missing or cannot be read
    std::optional<StoredValue> value; // nothing: no such value
};
// The reasons (plain sentences) to warn before writing a DWORD at the target:
// the value would be created (only when `created_is_unexpected`), it holds
// another type, or the path or name holds invisible or control characters.
std::vector<std::wstring> target_warning_reasons(const ValueTarget& target,
                                                 const TargetState& state,
                                                 bool created_is_unexpected);
// The yes/no question for those reasons.
std::wstring target_warning_question(const std::vector<std::wstring>& reasons);
// The title of a failed write, which also begins its log line.
inline constexpr std::wstring_view WRITE_FAILED_TITLE = L"Write failed";
// How the window's user writes without a backup.
inline constexpr std::wstring_view UNTICK_BACKUP_HINT =
    L"Untick \"Export .reg backup before writing\" to write without a backup.";
// Names the problem when a .reg backup cannot carry the target (a line break
// in the key path or value name), ending with how to write without a backup;
// empty when it can.
std::wstring backup_cannot_carry(const ValueTarget& target,
                                 std::wstring_view without_backup_hint = UNTICK_BACKUP_HINT);

// "Print Spooler (Spooler)", or the key alone when the display name is empty
// or the same as the key.
std::wstring service_with_display_name(const std::wstring& service,
                                       const std::wstring& display_name);
// The guard's box title: "Critical service warning" only when a critical
// reason applies; otherwise the kind of the reasons given.
std::wstring service_warning_title(const std::vector<ServiceWarning>& warnings);
// A value's data for a preview; a Start DWORD with a known label carries it:
// "4 (Disabled)".
std::wstring held_text_of(std::wstring_view value_name, const std::optional<StoredValue>& value);
// The guard's one box for one service or several.
std::wstring service_warning_text(const std::vector<ServiceWarning>& warnings, size_t change_count);
// The same box before services are stopped by hand: what Windows records
// about each (its dependents), then "VERB it anyway?" or "VERB them anyway?".
std::wstring service_stop_warning_text(const std::vector<ServiceWarning>& warnings,
                                       std::wstring_view verb);

std::wstring apply_confirmation(const ValueTarget& target, const WholeNumber& value);
// A start-type confirmation that also names the DelayedAutostart written with
// Start, before its closing question; unchanged when there is none.
std::wstring with_delayed_start_line(const std::wstring& confirmation,
                                     const std::optional<StoredValue>& delayed_autostart);
// A batch's confirmation lists at most this many services by name.
inline constexpr size_t MOST_SERVICES_NAMED = 10;

struct StartLine {
    std::wstring service;
    std::wstring current; // "4 - Disabled", "Not found", ...
};
std::wstring batch_confirmation(const std::vector<StartLine>& services, const WholeNumber& value);
// One service of the table: its key's Start, and its current and new start
// type as a batch lists them ("Spooler: 2 - Automatic -> 4 - Disabled").
std::wstring single_start_confirmation(const ValueTarget& target, const StartLine& service,
                                       const WholeNumber& value);
// The check box of a confirmation that disables, or sets to Manual, running
// services: "Stop Spooler now (it is running)".
std::wstring stop_now_check_text(const std::vector<std::wstring>& running);

std::wstring stop_question(const std::vector<std::wstring>& services);

// A restore's preview: the file, the key (and whether it is created or lies
// outside the services key), the values that change, those the file deletes
// and those it leaves alone.
struct RestorePlan;
std::wstring restore_preview_text(const RestorePlan& plan, const std::wstring& file);
std::wstring restore_nothing_differs_text(const std::wstring& key, const std::wstring& file);

// One value an undo would put back.
struct UndoLine {
    ValueTarget target;
    std::optional<StoredValue> now;           // what the value holds now
    std::optional<StoredValue> after;         // what the undo puts back (nothing: removes it)
    std::optional<StoredValue> program_wrote; // what the undone command left
    bool changed_since = false;               // now differs from program_wrote
};
std::wstring undo_question(const std::vector<UndoLine>& lines);

// A value another hand changed between the confirmation and the write.
struct ChangedSinceConfirmation {
    ValueTarget target;
    std::optional<StoredValue> confirmed; // as the confirmation showed it
    std::optional<StoredValue> now;
};
inline constexpr std::wstring_view CHANGED_SINCE_TITLE = L"Changed since you confirmed";
// Names each value (the first few and how many more), what the confirmation
// showed and what it holds now; Yes writes them all the same.
std::wstring
changed_since_confirmation_question(const std::vector<ChangedSinceConfirmation>& changed);

// The text of the exception being handled: an AppError's message, any other
// exception's text, "Unknown error." for what is no exception at all.
std::wstring message_of_current_exception();

// The titles of the runner's questions and boxes.
inline constexpr std::wstring_view CONFIRM_WRITE_TITLE = L"Confirm registry write";
inline constexpr std::wstring_view CONFIRM_UNDO_TITLE = L"Confirm undo";
inline constexpr std::wstring_view RESTORE_PREVIEW_TITLE = L"Restore from backup";
inline constexpr std::wstring_view TARGET_WARNING_TITLE = L"Check the write target";
inline constexpr std::wstring_view START_TYPES_CHANGED_TITLE = L"Start types changed";
inline constexpr std::wstring_view ADMINISTRATOR_REQUIRED_TITLE = L"Administrator required";
inline constexpr std::wstring_view ADMINISTRATOR_REQUIRED_TEXT =
    L"This change requires administrator rights. Restart the app as administrator.";
inline constexpr std::wstring_view NO_UNDO_TITLE = L"Undo last change";
inline constexpr std::wstring_view NO_UNDO_TEXT = L"There is no change of this session to undo.";

// The value editor's path or value name left empty: the box's title and text.
struct TypedFieldProblem {
    std::wstring_view title;
    std::wstring_view text;
};
std::optional<TypedFieldProblem> typed_field_problem(const ValueTarget& target);

// The refusal of a typed number no DWORD holds.
std::wstring unfit_dword_text(const WholeNumber& number);
// What a what-if run finds where the real run would fail.
std::wstring key_cannot_be_opened_text(std::wstring_view path, std::wstring_view reason);
std::wstring no_backup_in_folder_text(std::wstring_view reason);
std::wstring start_types_not_saved_text(std::wstring_view reason);
// One key of a batch whose backup failed: "Backup of Spooler failed: ...".
std::wstring backup_of_key_failed_text(std::wstring_view key_name, std::wstring_view reason);
// The service guard's log line when what Windows records cannot be read.
std::wstring guard_unreadable_line(std::wstring_view reason);
// "Spooler is already Disabled."
std::wstring already_set_line(std::wstring_view service, std::wstring_view start_words);

// One value of a confirmation that lists every value with its data now and after.
struct ValueBeforeAfter {
    ValueTarget target;
    std::optional<StoredValue> now;
    std::optional<StoredValue> after; // nothing: removed
};
std::wstring values_confirmation(const std::vector<ValueBeforeAfter>& values);

// The log's lines of the writes: a what-if run's "Would set", a write's
// "Set" and an undo's "Undid"; nothing known is "unknown".
std::wstring would_set_line(const ValueTarget& target, const std::optional<StoredValue>& now,
                            std::wstring_view new_text);
std::wstring set_line(const ValueTarget& target, const std::optional<StoredValue>& before,
                      std::wstring_view new_text);
std::wstring undid_line(const ValueTarget& target, const std::optional<StoredValue>& now,
                        const std::optional<StoredValue>& put_back);
// The read-back after a write found other data than was written.
std::wstring not_held_after_write_text(const ValueTarget& target,
                                       const std::optional<StoredValue>& after,
                                       const std::optional<StoredValue>& wanted);
// A value the person kept out after it changed since the confirmation.
std::wstring left_as_it_is_line(const ValueTarget& target, const std::optional<StoredValue>& now);
// The Service Control Manager, after it took a setting, uses another one:
// what it uses now; nothing when it agrees. `used` is nothing when it no
// longer knows the service.
std::optional<std::wstring> manager_disagreement_text(const std::wstring& service,
                                                      ManagerSetting setting, std::uint32_t number,
                                                      const std::optional<ManagerStartType>& used);

// "2 of 3 changed" (without the end of the sentence).
std::wstring changed_of_text(size_t changed, size_t total);
// A restore's lines and boxes.
std::wstring importing_line(size_t count, std::wstring_view key);
std::wstring restore_incomplete_line(std::wstring_view key, const std::vector<std::wstring>& names);
std::wstring restore_incomplete_text(std::wstring_view key, const std::vector<std::wstring>& names);
std::wstring restored_text(std::wstring_view key, std::wstring_view file);
