// Visual styles (uxtheme.dll), loaded from the system folder on first use.
#pragma once

#include <windows.h>

// Gives `control` the Explorer look (for a list view: the modern selection and
// hover highlight). Without uxtheme the control keeps the classic look.
void use_explorer_theme(HWND control);
