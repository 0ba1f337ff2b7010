// A service registered with the Service Control Manager whose key holds
// TriggerInfo subkeys copied from Windows 10's own keys: Dnscache's firewall
// port trigger (a multi-string item), lmhosts' stop on the last IP address's
// removal (no items) and BDESVC's custom system state change (a binary
// item). Wine's manager does not answer for triggers, so the program reads
// these subkeys. Deleted again at the end.
#pragma once

#include "support/registered_service.h"
#include "support/registry_fixture.h"

#include <string>
#include <utility>
#include <vector>

struct TriggeredService {
    static inline const std::wstring NAME = L"DorvanelTriggered";
    static inline const std::wstring DISPLAY = NAME + L" display"; // RegisteredService's
    // What Properties and get-service show for them, label and value.
    static const std::vector<std::pair<std::wstring, std::wstring>> ROWS;

    TriggeredService();

    RegisteredService registered;
    TestKey info;
    TestKey firewall;
    TestKey last_address;
    TestKey state_change;
};
