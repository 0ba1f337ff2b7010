// The table's "Export as Group Policy template…": the start types of the
// selected services (every listed one when none is selected) as a security
// template that Group Policy's Security Settings import.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr wchar_t POLICY_TEMPLATE_DIALOG_TITLE[] = L"Export as Group Policy template";

// Reads the services' start types again (the table may be older than the
// registry) and checks them before anything is asked: a service without a
// key or a Start here, or with a start the template cannot hold (boot,
// system, delayed, an unknown number), refuses the export in an error box
// naming every such service, and no file is written. Otherwise the save
// dialog is shown and the file written; the outcome is logged. Never throws.
void export_policy_template_command(HWND owner, const std::vector<std::wstring>& services,
                                    const std::function<void(std::wstring_view)>& log);
