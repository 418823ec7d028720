#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Reading UTF-8 text and showing it safely. Pure; any thread may call them.

// The length of the well-formed UTF-8 sequence at the start of `text`, with
// its code point in `codePoint`; 0 when none starts there (a stray, overlong
// or truncated sequence, a surrogate, anything above U+10FFFF, or no text).
std::size_t utf8SequenceAt(std::string_view text, char32_t& codePoint);

// Whether `text` is well-formed UTF-8 throughout.
bool isValidUtf8(std::string_view text);

// `text` safe to print to a terminal, every character still in its place: a
// control character (C0, DEL or C1), a bidirectional control (the marks
// U+061C, U+200E and U+200F, the embeddings and overrides U+202A to U+202E,
// the isolates U+2066 to U+2069) or a line or paragraph separator (U+2028,
// U+2029) becomes one '?', and so does each byte that is not part of a valid
// UTF-8 sequence.
std::string printable(std::string_view text);
