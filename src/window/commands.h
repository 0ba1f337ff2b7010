// The window's commands as the window runs them: the menus built from the
// command table (core/command_table.h), greyed and ticked from the same table
// when they open, and the one dispatch that the menu bar, the table's context
// menu and the shortcuts all reach.
#pragma once

#include "core/command_availability.h"
#include "core/command_table.h"

#include <windows.h>

#include <functional>
#include <span>

class RegistryServiceEditor;

// Runs a command of the table; false for an id that is no command.
bool run_window_command(UINT id, RegistryServiceEditor& editor);

// The facts availability() decides from, gathered once. with_selection_start:
// also the selection's start type, which reads the registry (see
// ticks_selection_start).
WindowFacts window_facts(const RegistryServiceEditor& editor, bool with_selection_start);

// Greys, enables and ticks every item of a menu about to open that is a command.
void update_menu_items(HMENU menu, const WindowFacts& facts);
// The same, from the editor's facts now.
void update_menu_items(HMENU menu, const RegistryServiceEditor& editor);

// Whether an item starts greyed, before its menu first opens.
using GreyedAtStart = std::function<bool(CommandId)>;

// A menu bar of these menus. Throws SystemError.
HMENU create_menu_bar(std::span<const MenuLayout> menus, const GreyedAtStart& greyed = {});
// The main window's bar: File, Edit, View, Backups, Help. Throws SystemError.
HMENU create_main_menu_bar(bool can_open_backups_folder);
// A popup menu of this layout, its submenus greyed by their rules. Throws SystemError.
HMENU create_popup_menu(const MenuLayout& layout, const WindowFacts& facts);
