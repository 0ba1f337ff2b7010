// Readable texts for failures that the dialogs show in message boxes.
#pragma once

#include "ui/message_box.h"

#include <exception>
#include <string>

// The message an error carries (exception_text), or "Unknown error." for one
// without any.
std::wstring error_text(const std::exception& error);
