// The checks and warnings before the confirmation, in their order: the value
// editor's fields, a number no DWORD holds, the start types already set,
// nothing to do, the driver-only question, the administrator check, the
// target warnings and the service guard. Then the line-break refusal (before
// any export) and, in a what-if run, what the skipped steps would find.
#pragma once

#include "core/command_context.h"

bool checks_before_confirmation(CommandContext& run);
// A .reg backup cannot carry a line break in a key path or value name.
bool line_break_refusal(CommandContext& run);
// What the skipped steps would find before writing anything: a number no
// DWORD holds, a key that cannot be opened, a backups folder that takes no
// files. Reads only.
bool what_if_writes_possible(CommandContext& run);
