// The question asked before anything is backed up or written, as the kind's
// row names it; every value it shows is read once, so that the write can
// tell what changed after the person said yes.
#pragma once

#include "core/command_context.h"

bool confirmation(CommandContext& run);
