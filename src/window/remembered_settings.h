// Handles the window's size, place, column widths and sort kept between runs
// under the settings key the hooks name (none: nothing is remembered).
#pragma once

class RegistryServiceEditor;

// The remembered size, place, column widths and sort, judged value by value.
void apply_remembered_settings(RegistryServiceEditor& editor);
// Called as the window goes; a key that cannot be written costs only the
// memory of this run.
void remember_settings(const RegistryServiceEditor& editor);
