// The Help menu's pages, opening them, and the About dialog. The menu itself
// is built from the command table (core/command_table.h).
#pragma once

#include "core/command_table.h"

#include <windows.h>

#include <functional>
#include <string>

// Opens an address in the default browser; throws AppError when that fails.
// Tests pass their own.
using UrlOpener = std::function<void(const std::wstring& url)>;

// ShellExecuteW "open" on the address; throws AppError with the system's message.
void open_in_default_browser(const std::wstring& url);

// The address a Help command opens, or empty for commands that open none.
std::wstring url_for_help_command(UINT command);

// Opens url with opener; on failure shows "Could not open link" modal to owner.
void open_url(HWND owner, const std::wstring& url, const UrlOpener& opener);

// The modal About dialog, centred over owner, focus on "Close".
void show_about_dialog(HWND owner, const UrlOpener& opener);
