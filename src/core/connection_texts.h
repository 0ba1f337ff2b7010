// What a failed connection to another computer says: what failed, and what
// to check on the other side. Pure text, from the system's error number.
#pragma once

#include <string>
#include <string_view>

// The part of the computer that could not be reached.
enum class ConnectionPart { registry, service_manager };

// The name as typed ("SERVER01", "\\SERVER01", "  server01 ") as the program
// shows and connects to it: white space and leading backslashes taken off;
// empty when nothing is left.
std::wstring computer_name_from_typed(std::wstring_view typed);

// One message for a connection that failed with the system's error number
// `code`, its words given as `system_words`: the computer's name, what
// failed, and what to check (the name, the Remote Registry service, the
// firewall's remote service management rules, an administrator account
// there). Never says that anything was written: nothing is.
std::wstring connection_failure_text(std::wstring_view computer, ConnectionPart part,
                                     unsigned long code, std::wstring_view system_words);
