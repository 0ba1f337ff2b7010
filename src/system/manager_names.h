// A computer's names of its services as its Service Control Manager gives
// them: display names and descriptions already resolved there, in that
// computer's language, from its own files.
#pragma once

#include "core/windows_names.h"
#include "system/computer_roots.h"
#include "text/registry_name.h"

#include <mutex>
#include <optional>
#include <string>

// Every service's display name as the manager enumerates it (one call for
// all). Throws SystemError when the manager cannot be asked.
RegistryNameMap<std::wstring> manager_display_names(const ComputerRoots& roots);

// One service's description; nothing when the manager cannot tell it.
std::optional<std::wstring> manager_description(const ComputerRoots& roots,
                                                const std::wstring& service);

// Resolves references by asking the manager of the computer at roots:
// display names from one enumeration made when first needed, descriptions
// one service at a time. Safe to call from several threads at once.
class ManagerNameSource {
  public:
    explicit ManagerNameSource(const ComputerRoots& roots) : roots_(roots) {}
    std::optional<std::wstring> text_of(const StoredText& stored);

  private:
    ComputerRoots roots_;
    std::mutex mutex_; // guards display_names_, made once
    std::optional<RegistryNameMap<std::wstring>> display_names_;
};
