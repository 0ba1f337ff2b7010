// Telling where the backups are when the Desktop a person sees is another
// folder. Backups stay in the profile's own Desktop folder,
// {profile}\Desktop\RegistryBackups: a redirected Desktop is deliberately not
// followed. The shell's Desktop (FOLDERID_Desktop, by default
// %USERPROFILE%\Desktop; Microsoft Learn, "KNOWNFOLDERID") can be elsewhere:
// OneDrive's folder backup moves it to {profile}\OneDrive\Desktop, folder
// redirection to a share. There the backups would not be where the person
// looks, so the first one of a session says where they are.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// "Backups are kept in C:\Users\Ann\Desktop\RegistryBackups, not on the
// Desktop you see (C:\Users\Ann\OneDrive\Desktop)." for a backup file inside
// backups_folder (or a folder below it) when the shown Desktop is not the
// folder holding backups_folder; nothing otherwise (also when the shell gave
// no Desktop). Paths compare with letter case ignored and trailing
// separators dropped.
std::optional<std::wstring> backups_place_line(std::wstring_view backup_file,
                                               std::wstring_view backups_folder,
                                               const std::optional<std::wstring>& shown_desktop);

// The line above once per session: the first backup in the backups folder
// gets it, later ones nothing. One per front end, used by one command at a time.
class BackupsPlaceNotice {
  public:
    // The Desktop the shell shows; asked at the first backup only.
    using ShownDesktop = std::function<std::optional<std::wstring>()>;
    explicit BackupsPlaceNotice(ShownDesktop shown_desktop)
        : shown_desktop_(std::move(shown_desktop)) {}

    // The line to log after this backup file was told; nothing when it is not
    // the session's first in backups_folder or the Desktop is the usual one.
    std::optional<std::wstring> after_backup(std::wstring_view backup_file,
                                             std::wstring_view backups_folder);

  private:
    ShownDesktop shown_desktop_;
    bool told_ = false;
};
