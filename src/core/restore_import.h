// A restore's one import: every value of the backup file into its key at
// once, each read back, the start types given to the Service Control
// Manager, and what the import (or the manager) changed beyond the file's
// values put back.
#pragma once

#include "core/change_runner.h"
#include "core/manager_start_types.h"

#include <optional>
#include <string>
#include <vector>

struct RestoreImported {
    std::vector<ValueTarget> touched; // every value of the file, verified or not
    std::vector<ValueTarget> written; // those that hold the file's data
    std::vector<FailedTarget> failed;
    std::vector<UndoEntry> undo;         // what each written value held before
    std::vector<std::wstring> differing; // names that do not hold the file's data
    std::vector<std::wstring> put_back_lines;
    // The import, or the put-back after it, failed: the command's failure.
    std::optional<std::wstring> failure;
};

RestoreImported import_restore(const ChangePlan& plan, const std::vector<ValueChange>& changes,
                               Computer& computer, ManagerStartTypes& manager,
                               ChangeFrontEnd& front_end);

// The service, or the key, a put-back line begins with.
std::wstring put_back_label(const ValueTarget& target);
