// What changed in the services a table shows, judged from a fresh listing:
// the program's own writes are shown as they are made, so a service whose
// listing differs from what the table shows was changed by another hand.
#pragma once

#include "core/service_listing.h"

#include <string>
#include <vector>

struct ServiceChangedElsewhere {
    ServiceMatch now;           // the service as the fresh listing read it
    bool start_changed = false; // Start or the delay of an automatic start
};

// The shown services (in their order) whose fresh listing differs from what
// is shown; services the listing no longer has, or did not have before, are
// left for the next search.
std::vector<ServiceChangedElsewhere>
services_changed_elsewhere(const std::vector<ServiceMatch>& shown,
                           const std::vector<ServiceMatch>& listed);

// The log's line for a start type another hand set:
// "Spooler: start type changed elsewhere to Disabled".
std::wstring changed_elsewhere_line(const ServiceMatch& service);

// The log's lines for the start types among `changed`: one each for the
// first `named`, then "N more services: start type changed elsewhere", so
// that a change of thousands at once does not flood the log.
std::vector<std::wstring>
changed_elsewhere_lines(const std::vector<ServiceChangedElsewhere>& changed,
                        std::size_t named = 10);
