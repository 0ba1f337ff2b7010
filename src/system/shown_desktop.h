// The Desktop folder the shell shows this user, and the line that tells where
// the backups are when it is not the profile's own Desktop folder.
#pragma once

#include "core/backups_place.h"

#include <functional>
#include <optional>
#include <string>

// SHGetKnownFolderPath(FOLDERID_Desktop) for the current user; nothing when
// the shell gives no path.
std::optional<std::wstring> shell_desktop_folder();

// For RunnerSettings::line_after_backup: the session's line about where the
// backups are (backups_place.h), judged against backup_folder() at the time
// of the backup. The state is shared by every copy, so one session (one
// window, one console run) tells it once. An empty shown_desktop gives no line.
std::function<std::optional<std::wstring>(const std::wstring& file)>
backups_place_line_once(BackupsPlaceNotice::ShownDesktop shown_desktop);
