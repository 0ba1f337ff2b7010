// A start or stop of a service being waited for, told while it lasts: the
// log gets a line every 5 s, and a front end that shows progress is told at
// every look ("Waiting for Spooler to stop: 5 s of 30 s.").
#pragma once

#include "core/computer.h"
#include "core/front_end.h"

#include <chrono>
#include <string>

struct ServiceWait {
    std::wstring service;
    bool stopping = true; // else starting
    std::chrono::milliseconds waited{0};
    std::chrono::milliseconds limit{0};
};

// "Waiting for Spooler to stop: 5 s of 30 s." (whole seconds, rounded down).
std::wstring service_wait_text(const ServiceWait& wait);

// The callback a computer calls between its looks at the service.
StopProgressCallback report_service_wait(ChangeFrontEnd& front_end, std::wstring service,
                                         bool stopping, std::chrono::milliseconds limit);
