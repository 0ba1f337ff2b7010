// The Help menu's commands: its web pages and the About dialog.
#include "window/main_window.h"

#include "dialogs/help_menu.h"

void RegistryServiceEditor::open_help_link(UINT help_command) {
    open_url(window_, url_for_help_command(help_command), hooks_.open_url);
}

void RegistryServiceEditor::show_about() {
    show_about_dialog(window_, hooks_.open_url);
}
