// File → "Connect to another computer…" and "Connect to this computer": the
// name asked, the connection made off the window's thread behind a wait with
// Cancel (given up after 30 seconds), one box for a failure, and the window
// turned to the other computer.
#pragma once

class RegistryServiceEditor;

void connect_to_another_computer(RegistryServiceEditor& editor);
void connect_to_this_computer(RegistryServiceEditor& editor);
