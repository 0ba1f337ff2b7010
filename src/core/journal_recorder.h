// The runner's two journal records of one command: the planned one before
// its first write, the ended one after its last. A journal that cannot be
// written never stops a change: the runner logs why, and the change goes on
// as it would without a journal.
#pragma once

#include "core/change_journal.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ChangeOutcome;

class JournalRecorder {
  public:
    explicit JournalRecorder(std::shared_ptr<ChangeJournal> journal)
        : journal_(std::move(journal)) {}

    // Flushes the planned record; the text to log when it could not be.
    std::optional<std::wstring> planned(const ChangePlan& plan, std::vector<JournalValue> values,
                                        std::vector<std::wstring> backups);
    // Flushes the ended record of what the outcome wrote and what failed.
    std::optional<std::wstring> ended(const ChangeOutcome& outcome);
    // The command's id once its planned record is kept; empty otherwise.
    const std::wstring& command() const noexcept { return command_; }

  private:
    std::shared_ptr<ChangeJournal> journal_;
    std::vector<JournalValue> values_;
    std::wstring command_;
};
