// A start-type file against the computer's start types now.
#pragma once

#include "core/computer.h"
#include "core/start_type_file.h"

#include <vector>

// What differs between the file's start types and the computer's now,
// reading only the services the file names; throws AppError.
StartTypeComparison compare_with_now(Computer& computer,
                                     const std::vector<ServiceStartType>& in_file);
