// Texts shown to people: kept to a length a message box or a log line can hold.
#pragma once

#include <string>
#include <string_view>

// About what fits in a message box on any screen and still reads as one message.
inline constexpr size_t MAX_SHOWN_MESSAGE_LENGTH = 2000;

// text unchanged when it is at most max_length UTF-16 units long; otherwise its
// start, never splitting a surrogate pair, followed by "…", max_length units in all.
std::wstring shorten_for_display(std::wstring_view text,
                                 size_t max_length = MAX_SHOWN_MESSAGE_LENGTH);

// About what a box line can show of one key path or value name and still leave
// room for the rest of the question.
inline constexpr size_t MAX_SHOWN_NAME_LENGTH = 200;

// text unchanged when it is at most max_length UTF-16 units long; otherwise its
// start and its end with "…" between them, max_length units in all (at most),
// never splitting a surrogate pair. A long name keeps both of its telling
// ends, and the question after it stays in the box.
std::wstring shorten_middle(std::wstring_view text, size_t max_length = MAX_SHOWN_NAME_LENGTH);

// A key path or value name as the boxes and the log show it: invisible
// characters written as "<U+200F>", then shortened in the middle to at most
// max_length units; a "<U+...>" is kept whole or left out whole, never cut.
std::wstring shown_name(std::wstring_view text, size_t max_length = MAX_SHOWN_NAME_LENGTH);

// Control and invisible characters (line breaks, zero-width and format
// characters, lone surrogates, no-break and other unusual spaces) written as
// "<U+200B>"; every other character as it is.
std::wstring with_invisibles_shown(std::wstring_view text);
// True when with_invisibles_shown would change the text.
bool has_invisible_characters(std::wstring_view text);
