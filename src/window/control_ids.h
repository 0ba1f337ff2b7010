// Identifiers of the main window's controls (WM_COMMAND / WM_NOTIFY). They
// stay clear of IDOK and IDCANCEL, which dialog keyboard handling sends itself.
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
    IDC_STATIC_TEXT = 1100, // labels and frames that send nothing
};

// Commands of the service table's context menu.
enum TableMenuCommand : int {
    IDM_TABLE_COPY = 41001,
    IDM_TABLE_COPY_KEY_NAME,
    IDM_TABLE_COPY_REGISTRY_PATH,
    IDM_TABLE_READ,
    IDM_TABLE_SET_DISABLED,
    IDM_TABLE_SET_MANUAL,
    IDM_TABLE_SET_AUTOMATIC,
    IDM_TABLE_OPEN_BACKUPS_FOLDER,
    IDM_TABLE_EXPORT_CSV,
};

// Commands of the Backups menu.
enum BackupsMenuCommand : int {
    IDM_BACKUPS_UNDO = 42001,
    IDM_BACKUPS_RESTORE,
    IDM_BACKUPS_OPEN_FOLDER,
    IDM_BACKUPS_SAVE_START_TYPES,
};

// The one timer of the window: the administrator prompt shortly after start.
inline constexpr UINT_PTR STARTUP_PROMPT_TIMER = 1;
