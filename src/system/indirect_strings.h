// Windows' own text of a reference stored in a service's key, read on this
// computer (core/windows_names.h keeps what it resolves).
#pragma once

#include "core/windows_names.h"
#include "system/computer_roots.h"

#include <optional>
#include <string>

// The text the reference names; nothing when it cannot be resolved (the key
// or value is gone, the file or the string is missing). Never throws.
std::optional<std::wstring> load_windows_text(const ComputerRoots& roots, const StoredText& stored);
