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

// A connection that did not end within `seconds` (a name that takes long to
// resolve, a computer that does not answer): given up, nothing changed.
std::wstring connection_timeout_text(std::wstring_view computer, int seconds);

// A question about a change, on another computer: its name first, so that
// no one answers it thinking of this computer.
std::wstring question_on_computer(std::wstring_view computer, std::wstring_view question);

// The window's title on another computer: its name, then the program's title.
std::wstring title_on_computer(std::wstring_view computer, std::wstring_view title);

// Whether the system's error number says that the other computer stopped
// answering (the network path or the remote procedure call is gone), rather
// than that one value could not be written.
bool means_connection_lost(unsigned long code);

// What a batch says when the other computer stopped answering in its middle.
std::wstring connection_lost_text(std::wstring_view computer, std::wstring_view system_words);

// A change refused on another computer where this account is no administrator.
std::wstring administrator_needed_on(std::wstring_view computer);
