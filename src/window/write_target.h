// What the value editor's write is about to hit: the exact key a table
// selection named, and the reasons to stop and check before writing.
#pragma once

#include "registry/registry_path.h"

#include <string>
#include <vector>

struct WriteTarget {
    std::wstring path; // as shown and used: trimmed when typed, exact when selected
    std::wstring name; // trimmed
    PathEnds ends = PathEnds::trimmed;
};

// The reasons (plain sentences) to warn before writing a DWORD at the target:
// the value would be created (only when `created_is_unexpected`: the path came
// from a table selection), the value has another type, or the path or name
// holds invisible or control characters. A path or key that cannot be reached
// gives no reason: the write reports that itself.
std::vector<std::wstring> write_target_warnings(const WriteTarget& target,
                                                bool created_is_unexpected);

// The yes/no question for those reasons.
std::wstring write_target_question(const std::vector<std::wstring>& reasons);

// Names the problem when a .reg backup cannot carry the target (a line break in
// the key path or value name); empty when it can.
std::wstring backup_cannot_carry(const WriteTarget& target);
