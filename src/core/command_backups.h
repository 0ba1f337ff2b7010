// The verified .reg backups a command makes before its first write, one per
// key, and the taking away of those whose key it then never wrote (they
// would show in the history as changes that never happened).
#pragma once

#include "core/change_kinds.h"
#include "core/change_runner.h"

#include <optional>
#include <string>
#include <vector>

// The keys the command backs up, each once, in the order of its changes.
std::vector<KeyBackup> keys_to_back_up(const ChangeKindTraits& kind, const ChangePlan& plan,
                                       const std::vector<ValueChange>& changes, Computer& computer);

class CommandBackups {
  public:
    CommandBackups(Computer& computer, ChangeFrontEnd& front_end, const RunnerSettings& settings)
        : computer_(computer), front_end_(front_end), settings_(settings) {}

    // Backs up every key, each file told and logged; a cancel during a
    // batch's backups ends them before the next key. The message of the
    // failure when one failed (after the backups of a batch were taken away).
    std::optional<std::wstring> make(const std::vector<KeyBackup>& keys);
    // The backups of a batch that wrote nothing go, and the log says so. A
    // single key's backup stays, as its "Backup exported" line told.
    void discard_if_nothing_written(bool anything_written);
    // A cancelled batch that wrote some keys keeps their backups; those of
    // the keys it never wrote go as a refused command's do.
    void discard_of_keys_never_written(const std::vector<ValueTarget>& written_to);

    const std::vector<std::wstring>& files() const noexcept { return files_; }

  private:
    Computer& computer_;
    ChangeFrontEnd& front_end_;
    const RunnerSettings& settings_;
    bool batch_ = false;          // more than one key backed up
    std::vector<KeyBackup> keys_; // in the order of files_
    std::vector<std::wstring> files_;
};
