// A registry key and all its subkeys read once, as .reg sections in the order
// the reg tool exports them: the key's section, then each subkey's tree in
// the registry's own order. What a backup written by this program holds.
#pragma once

#include "registry_data/reg_file.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

// The key root\subkey (root_short: "HKLM", "HKU", ...) and its subkeys, each
// opened once for its values and its subkeys' names (one RegEnumValueW call
// per value); nothing when the key itself does not exist. Throws SystemError
// when a key of the tree cannot be read.
std::optional<RegFile> read_key_tree(HKEY root, std::wstring_view root_short,
                                     std::wstring_view subkey);
