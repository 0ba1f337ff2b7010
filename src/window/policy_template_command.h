// The table's "Export as Group Policy template…": the start types of the
// selected services (every listed one when none is selected) as a security
// template that Group Policy's Security Settings import.
#pragma once

#include "core/computer.h"

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr wchar_t POLICY_TEMPLATE_DIALOG_TITLE[] = L"Export as Group Policy template";

// Which services the export was given: the selected rows, or every listed
// row because none was selected.
enum class TemplateRows { selected, every_listed };

// Reads the services' start types again (the table may be older than the
// registry) and checks them before anything is asked. Selected services: one
// without a key or a Start here, or with a start the template cannot hold
// (boot, system, delayed, an unknown number), refuses the export in an error
// box naming every such service, and no file is written. Every listed one:
// the template holds those it can and the log names the ones left out (it is
// refused only when it could hold none). Otherwise the save dialog is shown
// and the file written; the outcome is logged. Never throws.
void export_policy_template_command(HWND owner, Computer& computer,
                                    const std::vector<std::wstring>& services, TemplateRows rows,
                                    const std::function<void(std::wstring_view)>& log);
