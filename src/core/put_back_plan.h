// Putting start types back from a saved file: the one plan the console's
// apply, the history and the comparison window all run.
#pragma once

#include "core/change_plan.h"
#include "core/start_type_file.h"

#include <string>
#include <vector>

// For each difference, in order: Start when it differs from now, then
// DelayedAutostart when the file holds one that differs from now. A
// DelayedAutostart absent from the file is left as it is. Empty changes when
// nothing differs. source_file names the file (or files) in the texts.
ChangePlan put_back_plan(const std::vector<StartTypeDifference>& differing,
                         std::wstring source_file);
