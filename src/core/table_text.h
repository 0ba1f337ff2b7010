// The service table's rows as text for other programs: tab-separated for the
// clipboard, CSV (RFC 4180) in UTF-8 with a byte-order mark for files. Pure
// text work, no window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

using TextRows = std::vector<std::vector<std::wstring>>;

// One line per row, fields joined by tabs, lines ending in "\r\n". A tab or a
// line break inside a field becomes a blank, so each row stays one line.
std::wstring tab_separated_text(const TextRows& rows);

// True when a spreadsheet would take a cell with this text for a formula: it
// begins with "=", "+", "-", "@", a tab or a carriage return.
bool spreadsheet_would_run(std::wstring_view field);
// One CSV field (the one writer of both programs' CSV): an apostrophe first
// when spreadsheet_would_run, so that the cell shows as text; then quoted
// (with inner quotes doubled) when it holds a comma, a quote, a carriage
// return or a line feed; otherwise as it is.
std::wstring csv_field(std::wstring_view field);
// Rows as CSV: fields joined by commas, every line ending in "\r\n".
std::wstring csv_text(const TextRows& rows);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8_from_utf16(std::wstring_view text);
// The bytes of a text file that spreadsheets read as UTF-8: the UTF-8
// byte-order mark (without it they take the bytes for the local code page and
// garble every name beyond ASCII), then the text in UTF-8.
std::string utf8_file_bytes(std::wstring_view text);
// The bytes of a CSV file: utf8_file_bytes of csv_text.
std::string csv_file_bytes(const TextRows& rows);
