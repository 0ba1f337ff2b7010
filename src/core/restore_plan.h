// What restoring a key from a .reg backup would do, worked out before anything
// is written: which values change, which the file deletes, which it leaves
// alone, and whether the key is new or lies outside the services key. Pure:
// the caller reads the key's values now and says whether the key exists.
#pragma once

#include "registry_data/value_target.h"
#include "registry_data/reg_file.h"

#include <optional>
#include <string>
#include <vector>

// What a chosen file holds, before any value is compared.
enum class RestoreFileKind {
    one_key,       // exactly one [KEY] section: can be restored
    key_deletions, // only [-KEY] sections: importing would delete keys
    several_keys,  // more than one section (or [KEY] with [-KEY])
    no_key,        // a header and no section at all
};

struct RestoreFileContents {
    RestoreFileKind kind = RestoreFileKind::no_key;
    // one_key: the section (points into the RegFile given).
    const RegFileSection* section = nullptr;
    // key_deletions: the keys the file would delete, in file order.
    std::vector<std::wstring> deleted_keys;
    size_t section_count = 0;
};

RestoreFileContents classify_restore_file(const RegFile& file);

// The message for a file that cannot be restored (every kind but one_key),
// naming the file and saying what it holds.
std::wstring restore_refusal_text(const RestoreFileContents& contents, std::wstring_view file);

// Who made a file to restore. A backup this program made holds what the key
// held, odd lengths included, and always restores what it holds; a file from
// elsewhere is held to what a value of its type may be.
enum class RestoreFileOrigin { elsewhere, this_program };

// Why the one key a file holds cannot be restored as it stands, or nothing:
// a key path with an empty, "." or ".." part (the registry has no folders
// above and here: such a part would become a key of that very name) or with
// a "/" (the import would write another key than the one previewed), a value
// name with a NUL or a line break (no .reg line of the import carries it), or,
// in a file from elsewhere, a DWORD or QWORD value whose data is not 4 or 8
// bytes long. Asked before the preview, so that nothing is backed up first.
std::optional<std::wstring>
restore_section_problem(const RegFileSection& section,
                        RestoreFileOrigin origin = RestoreFileOrigin::elsewhere);
// The refusal of such a file, naming the file and the problem.
std::wstring restore_problem_text(std::wstring_view file, std::wstring_view problem);

enum class RestoreChangeKind {
    added,   // the key has no such value now; the file adds it
    changed, // the key holds other type or bytes now
    deleted, // the key holds the value now; the file deletes it ("name"=-)
};

struct RestoreChange {
    RestoreChangeKind kind = RestoreChangeKind::changed;
    std::wstring name;                  // as the file writes it
    std::optional<StoredValue> now;     // nothing for added
    std::optional<StoredValue> in_file; // nothing for deleted
};

struct RestorePlan {
    std::wstring key;                     // as the section names it
    bool key_will_be_created = false;     // the key does not exist now
    bool outside_services_key = false;    // not HKLM\SYSTEM\CurrentControlSet\Services or below
    std::vector<RestoreChange> changes;   // in the order of the file
    std::vector<std::wstring> left_alone; // in the key now, not named by the file at all
    // The service whose Start value the file deletes ("Start"=- in a service's
    // key); the preview says what is in effect afterwards.
    std::optional<std::wstring> service_losing_start;
    // That service's start type in the Service Control Manager now (filled by
    // the caller, which can ask it); nothing when it does not know the service.
    std::optional<std::uint32_t> start_in_manager;
    // Nothing would be written: every value already holds the file's data and
    // the key exists.
    bool nothing_differs() const { return changes.empty() && !key_will_be_created; }
};

// Compares the section with the key's values now (nothing: the key does not
// exist). Names compare by the registry's rule; when the file names a value
// twice, the later line wins, as it does in an import.
RestorePlan plan_restore(const RegFileSection& section,
                         const std::optional<std::vector<NamedStoredValue>>& values_now);

// True when the key (long or short root name) is the services key or lies below it.
bool is_within_services_key(std::wstring_view key);

// The values the section sets or deletes as the key must hold them after a
// restore, one per name (the later line wins), in the order of the file.
struct RestoredValue {
    std::wstring name;
    std::optional<StoredValue> value; // nothing: the value must not exist
};
std::vector<RestoredValue> restored_values(const RegFileSection& section);
