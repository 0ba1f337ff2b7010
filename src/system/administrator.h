// Whether this process runs with administrator rights.
#pragma once

// True when the shell says the process runs with administrator rights; any
// failure of the check counts as no.
bool running_as_administrator() noexcept;
