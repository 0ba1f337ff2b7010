#include "window/editor_hooks.h"

#include "dialogs/backups_folder.h"
#include "system/service_control.h"

#include <shlobj.h>

bool is_admin() {
    return IsUserAnAdmin() != FALSE; // a C function: it reports, never throws
}

EditorHooks EditorHooks::system() {
    EditorHooks hooks;
    hooks.is_admin = [] { return ::is_admin(); };
    hooks.snapshot_scan = [](const std::wstring& query,
                             std::shared_ptr<const ServiceSnapshot> previous,
                             std::stop_token stop) {
        return scan_services_since(query, std::move(previous), std::move(stop));
    };
    hooks.service_states = [] { return query_all_service_states(); };
    hooks.shell_runas = [](const std::wstring& program_path) {
        return shell_execute_runas(program_path);
    };
    hooks.open_url = [](const std::wstring& url) { open_in_default_browser(url); };
    hooks.open_backups_folder = [](HWND owner) { ::open_backups_folder(owner); };
    hooks.show_file_in_folder = [](HWND owner, const std::wstring& file) {
        ::show_file_in_folder(owner, file);
    };
    return hooks;
}
