// Handles Start, Stop, Restart, Pause and Resume as the window runs them: one
// at a time through the commands' host, then the Status cells of those services.
#pragma once

#include "core/service_commands.h"

#include <string>
#include <vector>

class RegistryServiceEditor;

// Starts, stops or restarts the selected rows' services, then shows their
// Status again.
void control_selected_services(RegistryServiceEditor& editor, ServiceCommand command);
// The same for these services (Properties: its one service).
void control_services(RegistryServiceEditor& editor, ServiceCommand command,
                      const std::vector<std::wstring>& services);
// Properties' Pause and Resume: one service, the window painted while it is
// waited for, the outcome in the log (and a box when it failed).
void pause_or_resume_service(RegistryServiceEditor& editor, const std::wstring& service,
                             bool pause);
