// Backups → "History…" and "Compare with start types…" as the main window
// runs them: its backups folder, its hooks and its one change runner.
#pragma once

class RegistryServiceEditor;

void open_history(RegistryServiceEditor& editor);
void open_start_type_comparison(RegistryServiceEditor& editor);
