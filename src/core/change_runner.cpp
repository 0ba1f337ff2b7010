#include "core/change_runner.h"

#include <stdexcept>

ChangeRunner::ChangeRunner(Machine& machine, ChangeFrontEnd& front_end, RunnerSettings settings)
    : machine_(machine), front_end_(front_end), settings_(std::move(settings)) {}

std::optional<ChangePlan> ChangeRunner::undo_plan() const {
    if (undo_record_.empty())
        return std::nullopt;
    ChangePlan plan;
    plan.kind = ChangeKind::undo;
    for (const UndoEntry& entry : undo_record_)
        plan.changes.push_back({entry.target, entry.before, LeftByProgram{entry.after}});
    return plan;
}

ChangeOutcome ChangeRunner::run(const ChangePlan&) {
    // The sequence lands in the next commit; until then nothing calls it.
    throw std::logic_error("ChangeRunner::run is not available yet");
}
