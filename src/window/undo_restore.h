// Handles the Backups menu's undo of the last command and its restore of a
// key from a backup file after a preview.
#pragma once

class RegistryServiceEditor;

// Puts back everything the last command changed (this run's, or else the
// journal's last command of this computer).
void undo_last_change(RegistryServiceEditor& editor);
// Imports a backup after a preview, a backup of the key now, and checks that it took.
void restore_from_backup(RegistryServiceEditor& editor);
