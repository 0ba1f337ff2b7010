// What the console commands print, in each format, from plain records.
// Texts are for people (aligned columns), CSV and JSON for programs. Pure.
#pragma once

#include "core/change_journal.h"
#include "core/change_runner.h"
#include "core/service_details.h"
#include "core/service_facts.h"
#include "core/start_type_file.h"
#include "registry_data/start_types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One row of `list`.
struct ListedService {
    std::wstring key;
    std::wstring display;
    std::optional<WholeNumber> start;
    std::optional<std::wstring> status; // none when the SCM does not know the service
    std::wstring image;
    StartTypeExtras extras;
    // The start type the SCM uses now; none when it does not know the service.
    std::optional<std::uint32_t> in_effect;
    std::wstring description;
    // The SCM's state number (4 running, ...); none when it does not know the service.
    std::optional<unsigned long> state;
    // The display name as stored, where it differs from display (Windows' name).
    std::optional<std::wstring> display_stored = {};
    // ObjectName and Type, read for JSON only; none when the key has none.
    std::optional<std::wstring> user_name;
    std::optional<std::uint32_t> type;
};

// MachineName as Get-Service gives it: "." for this computer, or the name
// given to --computer.
inline constexpr std::wstring_view THIS_MACHINE = L".";

// Columns key, start (with a delayed or trigger start), status, in effect
// (the SCM's start type where it is not the registry's), display name, image
// path; the last one unpadded.
std::wstring list_text(const std::vector<ListedService>& services);
// Header and one line per service, RFC 4180, "\r\n" line ends, no byte-order
// mark (the caller adds it where the text goes into a file or a pipe). The
// first columns are the window's CSV export, headings and cells alike
// (service_csv_headings); then Start (the number), Start Type (as the
// services console names it), Delayed, Triggers and In Effect (the SCM's
// start type number).
std::wstring list_csv(const std::vector<ListedService>& services);
// --headings json: the JSON's property names as headings and its values as
// cells (true/false, empty for null), so that Import-Csv gives the objects
// ConvertFrom-Json gives: Name, DisplayName, Status, StartType, StartupType,
// DelayedAutoStart, BinaryPathName, Description, Start, StartTypeLabel,
// TriggerStart, StartTypeInEffect, StartInEffect, MachineName, UserName,
// ServiceType, ServiceTypeValue.
std::wstring list_csv_with_json_headings(const std::vector<ListedService>& services,
                                         std::wstring_view machine = THIS_MACHINE);
// UTF-8 JSON: an array of objects named as PowerShell 7's Get-Service names a
// service's properties, enums as their names (what ConvertTo-Json
// -EnumsAsStrings writes), so that ConvertFrom-Json gives objects a script
// handles like Get-Service output: Name, DisplayName, Status, StartType,
// DelayedAutoStart, BinaryPathName, Description; then the numbers and the
// program's own facts: Start, StartTypeLabel, TriggerStart,
// StartTypeInEffect, StartInEffect; DisplayNameStored only for a service
// whose stored display name differs from Windows' (a reference); StartupType
// (PowerShell 7's, with AutomaticDelayedStart), MachineName, UserName,
// ServiceType (.NET's flag names) and ServiceTypeValue (the number).
std::string list_json(const std::vector<ListedService>& services,
                      std::wstring_view machine = THIS_MACHINE);

// ServiceStartMode's name of a start type: "Boot", "System", "Automatic",
// "Manual", "Disabled"; the number's digits for any other, as .NET names a
// value its enum lacks.
std::wstring start_mode_name(std::uint32_t start);
// ServiceControllerStatus's name of a service state: "Stopped",
// "StartPending", "StopPending", "Running", "ContinuePending",
// "PausePending", "Paused"; the number's digits for any other.
std::wstring service_status_name(unsigned long state);

// One value read by `get`.
struct ValueReading {
    std::wstring path;
    std::wstring name;
    std::uint32_t type = 0;
    std::wstring type_name;              // "REG_DWORD", "REG_SZ", ... (stored_type_name)
    std::wstring data;                   // the data as text
    std::wstring shown;                  // "3 - Manual (REG_DWORD)", "C:\\x.exe (REG_SZ)"
    std::optional<std::uint64_t> number; // DWORD and QWORD data
};
// get-service: one "Label: value" line for each of the properties' rows.
std::wstring service_details_text(const ServiceDetails& details);
// get-service --format json: one object, the properties named as Get-Service
// and Win32_Service name them where they have them (Name, DisplayName,
// BinaryPathName, UserName, StartType, Status, ProcessId, ServicesDependedOn,
// DependentServices, ...), each number beside its name; ServiceType is .NET's
// flag names, its number ServiceTypeValue.
std::string service_details_json(const ServiceDetails& details,
                                 std::wstring_view machine = THIS_MACHINE);

std::wstring value_text(const ValueReading& reading);
std::string value_json(const ValueReading& reading, std::wstring_view machine = THIS_MACHINE);

// One file of `history`.
struct HistoryFile {
    std::wstring name;
    std::wstring path;
    std::wstring kind;         // "backup" or "start types"
    std::wstring modified;     // "YYYY-MM-DD HH:MM:SS", local time
    std::wstring kind_name;    // JSON's Kind: "Backup", "StartTypes", "Template"
    std::wstring modified_iso; // JSON's Modified: ISO 8601 with the offset
};
std::wstring history_text(const std::vector<HistoryFile>& files, const std::wstring& folder);
std::string history_json(const std::vector<HistoryFile>& files, const std::wstring& folder,
                         const std::vector<JournalCommand>& commands = {},
                         std::wstring_view machine = THIS_MACHINE);
// The journal's commands, oldest first, one a line: time, id, kind, values
// planned, values written (or how it ended); empty for none.
std::wstring journal_commands_text(const std::vector<JournalCommand>& commands);

// "4 - Disabled", "2 - Automatic (Delayed Start)" when DelayedAutostart is 1,
// "Not found" without a Start.
std::wstring start_type_text(const std::optional<std::uint32_t>& start,
                             const std::optional<std::uint32_t>& delayed_autostart);

// `compare`: one line per differing service (now and in the file), then the
// services of the file that this computer lacks; "No differences." when none.
std::wstring compare_text(const StartTypeComparison& comparison);
std::string compare_json(const StartTypeComparison& comparison, const std::wstring& file,
                         std::wstring_view machine = THIS_MACHINE);

// What a writing command did, for --format json: Changed is true only when
// a value was written, so that a configuration tool reports a change
// truthfully; WhatIf runs write nothing. Status is "Done", "NothingToDo",
// "Refused", "Declined", "Failed" or "Partial".
// One value a run writes or would write, before and after.
struct PlannedValue {
    ValueTarget target;
    std::optional<StoredValue> old_value; // nothing: the value does not exist
    std::optional<StoredValue> new_value; // nothing: the value is removed
    // The key backed up before the write; nothing without a backup.
    std::optional<std::wstring> backup_of;
};
struct ChangeJsonFacts {
    std::wstring machine = std::wstring(THIS_MACHINE);
    // --what-if: every value the run would write (WhatIf's Planned).
    std::vector<PlannedValue> planned;
    // What the run wrote, before and after, for Written's Old and New.
    std::vector<PlannedValue> written;
};
// Written entries carry Old and New (each null, or Type, Data and Number for
// a DWORD or QWORD); Failed entries carry ErrorCode (the Windows error number,
// null where there is none); with what_if, Planned lists Name, Path, Old, New
// and BackupOf (the key a backup would be made of, null without one).
std::string change_outcome_json(const ChangeOutcome& outcome, int exit_code, bool what_if,
                                const ChangeJsonFacts& facts = {});

// A command with --format json that failed before it had a result: Status
// "Failed", ExitCode, Message (the sentence standard error carries too),
// ErrorCode (the Windows error number, null where there is none) and
// MachineName.
std::string failure_json(std::wstring_view message, std::optional<unsigned long> error_code,
                         int exit_code, std::wstring_view machine = THIS_MACHINE);
