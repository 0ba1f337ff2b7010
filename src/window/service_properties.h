// The table's "Properties…": one service's whole story, read only, as
// Windows' services console shows it in a service's properties, one
// label/value row each in a list, with a Close button (Escape closes too).
#pragma once

#include "core/service_details.h"
#include "window/list_window.h"

#include <windows.h>

#include <string>

class RegistryServiceEditor;

class ServicePropertiesWindow {
  public:
    // Created hidden and filled. Sized to fit at 150 % on a 1400×1000 screen.
    ServicePropertiesWindow(HWND owner, const ServiceDetails& details);

    ListWindow& frame() noexcept { return frame_; }
    HWND list() const noexcept { return list_; }
    // Blocks the owner until closed; the focus starts on the list.
    void run_modal();

  private:
    ListWindow frame_;
    HWND list_ = nullptr;
};

// "Print Spooler Properties": the display name, or the key name without one.
std::wstring service_properties_title(const ServiceDetails& details);

// Reads the one selected row's service from the window's computer and shows
// its properties; a service that is gone or cannot be read is said in a box.
void open_service_properties(RegistryServiceEditor& editor);
