// Saving the start types of all services into the backups folder.
#pragma once

#include "system/computer_roots.h"

#include "core/computer.h"

#include "core/start_type_file.h"
#include "system/service_snapshot.h"

#include <optional>
#include <string>
#include <vector>

// The NetBIOS name of this computer; throws SystemError.
std::wstring this_computer_name();
// The name of the computer the roots reach: this one's, or the one connected to.
std::wstring computer_name_of(const ComputerRoots& roots);

// Writes the entries into a new "{stem}_{timestamp}.reg" in folder (stem from
// start_types_file_stem), then reads the file back: it counts only when it
// gives exactly these entries; a file that fails is removed. Throws AppError
// with a readable message.
SavedStartTypes save_start_types_file(const std::wstring& folder, std::wstring_view computer_name,
                                      const std::vector<ServiceStartType>& entries);

// Reads every service's start type (snapshot entries that still hold are used
// as they are; `snapshot` may be null) and saves them into folder (empty: the
// usual backups folder; made and refused as ensure_backup_folder does).
SavedStartTypes save_start_types_of_all_services(const ServiceSnapshot* snapshot,
                                                 const std::wstring& folder = {},
                                                 const ComputerRoots& roots = local_roots());

// Whether folder holds a start-type file of this computer.
bool holds_start_types_file_of(const std::wstring& folder, std::wstring_view computer_name);

// The state before this program's first write: saved into folder (empty: the
// usual backups folder) when it holds no start-type file of this computer
// yet; nothing when it does.
std::optional<SavedStartTypes>
save_untouched_start_types_if_missing(const ServiceSnapshot* snapshot, const std::wstring& folder,
                                      const ComputerRoots& roots = local_roots());
