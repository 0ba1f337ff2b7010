// Unicode facts the program needs, from tables generated out of the Unicode
// Character Database (tools/generate_unicode_tables.py). Text is UTF-16; a
// surrogate pair is always treated as one character, a lone surrogate as itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Reads the code point starting at text[index] and moves index past it.
char32_t next_code_point(std::wstring_view text, size_t& index);
void append_code_point(std::wstring& out, char32_t code_point);

// Unicode White_Space property (the zero-width space is not white space).
bool is_white_space(char32_t code_point);
// Letter (any L* category), decimal digit (Nd) or the underscore.
bool is_word_character(char32_t code_point);

// Removes every White_Space character at both ends.
std::wstring trim_white_space(std::wstring_view text);
// Full lower-case mapping (UnicodeData plus the unconditional SpecialCasing
// rules), with the Final_Sigma rule: a capital sigma that ends a word becomes
// the final small sigma (ΟΔΟΣ -> οδος).
std::wstring to_lower_full(std::wstring_view text);
// Full case folding (CaseFolding status C and F), as code points so that
// comparisons follow code point order rather than UTF-16 unit order.
std::u32string case_fold_full(std::wstring_view text);
// Upper case of one UTF-16 unit taken alone, as the system compares names: the
// simple mapping where the upper case lowers back to the unit (é to É, ǆ to
// Ǆ); every other unit stays itself: surrogates, ß, the Kelvin sign, and the
// forms that lower to another letter (ı, ſ, ς, µ, ǅ).
wchar_t upper_case_unit(wchar_t unit);

// Appends the code point's UTF-8 bytes (the caller keeps surrogates out).
void append_utf8(std::string& out, char32_t code_point);
// UTF-8 bytes as UTF-16 text (RFC 3629): nothing when they are not UTF-8 (a
// stray byte, a cut or overlong sequence, a surrogate, a code point past
// U+10FFFF).
std::optional<std::wstring> decode_utf8(std::string_view bytes);
// The same, with U+FFFD for each byte that does not belong to a sequence, so
// that a message of unknown origin is always shown.
std::wstring decode_utf8_or_replace(std::string_view bytes);
