// The writes of a command, value by value: each read before, given to the
// Service Control Manager where it sets the value itself, written, read back
// and logged; what the write lost elsewhere in its key put back. A cancel,
// a lost connection or a per-user instance the manager refused ends or skips
// values as each one says; the undo record and the template offer are kept.
#pragma once

#include "core/command_context.h"

void write_each_value(CommandContext& run, std::vector<UndoEntry>& undo_record);
// A what-if run's log: every value with its data now and what would be written.
void tell_what_would_be_written(CommandContext& run);
// The status from what was written and what failed.
void settle_status(ChangeOutcome& outcome);
// What the command replaced, for the next undo; an undo takes what it put
// back out of the record instead.
void keep_undo_record(CommandContext& run, std::vector<UndoEntry>& undo_record);
