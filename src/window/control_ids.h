// Identifiers of the main window's controls (WM_COMMAND / WM_NOTIFY), and its
// timers. They stay clear of IDOK and IDCANCEL, which dialog keyboard handling
// sends itself; the commands' ids are in core/command_table.h.
#pragma once

enum MainWindowControlId : int {
    IDC_SEARCH_ENTRY = 1001,
    IDC_SEARCH_BUTTON,
    IDC_SHOW_ALL_BUTTON,
    IDC_RESTART_ADMIN_BUTTON,
    IDC_SERVICE_TABLE,
    IDC_PATH_ENTRY,
    IDC_READ_BUTTON,
    IDC_VALUE_NAME_ENTRY,
    IDC_VALUE_DATA_COMBO,
    IDC_BACKUP_CHECK,
    IDC_APPLY_BUTTON,
    IDC_LOG_TEXT,
    IDC_CURRENT_VALUE_TEXT,
    IDC_STATUS_BAR,
    IDC_STATIC_TEXT = 1100, // labels and frames that send nothing
};

// The window's timers. The administrator prompt shortly after start:
inline constexpr UINT_PTR STARTUP_PROMPT_TIMER = 1;
inline constexpr UINT_PTR STATUS_REFRESH_TIMER = 2;
// A change made elsewhere is read at most once per half second.
inline constexpr UINT_PTR LISTING_FOLLOW_TIMER = 3;
// Rows another hand changed stay marked for a moment.
inline constexpr UINT_PTR CHANGED_ROWS_MARK_TIMER = 4;
