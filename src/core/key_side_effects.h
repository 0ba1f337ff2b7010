// What a write did to the rest of its key. Windows' Service Control Manager
// keeps a service's description as its own setting (Microsoft Learn,
// "ChangeServiceConfig2W function": SERVICE_CONFIG_DESCRIPTION and the
// "SERVICE_DESCRIPTIONW structure"), and "ChangeServiceConfigW function"
// changes only what it is given (SERVICE_NO_CHANGE and NULL leave the rest).
// A manager that rewrites the key from its own record instead (Wine drops a
// Description written straight into the registry) loses what it never knew.
// So the key's values are read before each write and compared after it; a
// value lost or changed that way is put back and told, never passed over.
#pragma once

#include "core/computer.h"
#include "registry_data/value_target.h"

#include <optional>
#include <string>
#include <vector>

// Who wrote: the manager, which rewrites the key itself, or this program
// straight into the registry.
enum class KeyWriter { manager, registry };

// A value of the key that the write was not asked to touch and that holds
// other data afterwards.
struct UnaskedChange {
    NamedStoredValue before;
    std::optional<StoredValue> after; // nothing: removed
};

// The key's values as they were just before a write; nothing when the key
// could not be read (a key the write creates, or one that is gone).
struct KeyBeforeWrite {
    std::wstring path;
    PathEnds ends = PathEnds::trimmed;
    std::optional<std::vector<NamedStoredValue>> values;
};

// The values of `before` whose name is not among `asked` (the values the
// write was asked to set or remove) that `after` no longer holds as they were.
std::vector<UnaskedChange> unasked_changes(const std::vector<NamedStoredValue>& before,
                                           const std::vector<NamedStoredValue>& after,
                                           const std::vector<std::wstring>& asked);

// "Windows' Service Control Manager removed Description; it was put back."
// For a write straight into the registry: "Description was removed during
// the write; it was put back."
std::wstring put_back_line(KeyWriter writer, const std::vector<UnaskedChange>& changes);

// Reads the key's values before a write; never throws.
KeyBeforeWrite read_key_before_write(Computer& machine, const std::wstring& path, PathEnds ends);

// After the write: every value the write lost or changed unasked is written
// back as it was, and the line telling it is given (prefixed with `who`, the
// service or key); nothing when the rest of the key is as it was. Throws
// AppError when the key cannot be read again or a value cannot be put back.
// With values_after, the key's values as last read after the write (and after
// what was put back) are given there, so that the caller's own read back need
// not read the key once more; left empty when the key was not read.
using KeyValuesRead = std::optional<std::vector<NamedStoredValue>>;
std::optional<std::wstring> put_back_unasked_changes(Computer& machine,
                                                     const KeyBeforeWrite& before,
                                                     const std::vector<std::wstring>& asked,
                                                     KeyWriter writer, const std::wstring& who,
                                                     KeyValuesRead* values_after = nullptr);

// A box's text with the put-back lines after it, at most ten of them ("and 3
// more (see the log)"); the text as it is when there are none.
std::wstring text_with_put_back_lines(const std::wstring& text,
                                      const std::vector<std::wstring>& lines);
