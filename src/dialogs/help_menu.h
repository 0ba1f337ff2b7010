// The Help menu, opening web pages, and the About dialog.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Menu command identifiers of the Help menu.
enum HelpMenuCommand : UINT {
    IDM_HELP_VISIT_WEBSITE = 40001,
    IDM_HELP_USER_MANUAL,
    IDM_HELP_DONATE,
    IDM_HELP_ABOUT,
};

// Opens an address in the default browser; throws AppError when that fails.
// Tests pass their own.
using UrlOpener = std::function<void(const std::wstring& url)>;

// ShellExecuteW "open" on the address; throws AppError with the system's message.
void open_in_default_browser(const std::wstring& url);

// A menu bar with one "Help" menu: Visit Website, User Manual, Donate, a separator, About.
HMENU create_help_menu_bar();
// The address a Help command opens, or empty for commands that open none.
std::wstring url_for_help_command(UINT command);

// Opens url with opener; on failure shows "Could not open link" modal to owner.
void open_url(HWND owner, const std::wstring& url, const UrlOpener& opener);

// The modal About dialog, centred over owner, focus on "Close".
void show_about_dialog(HWND owner, const UrlOpener& opener);
