#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Shortenings of UTF-8 text, to a number of bytes for the terminal and to a
// width for the window. A cut never falls inside a multi-byte character.
// Pure; any thread may call them.

// The text whole when it has at most `maxBytes` bytes; otherwise "..." and
// as much of its end as fits in the rest, so the result may be a few bytes
// shorter than the limit. For paths, whose end tells most.
std::string shortenKeepingEnd(std::string_view text, std::size_t maxBytes);

// The width of a text as it would be drawn, growing with the text.
using TextWidth = std::function<float(std::string_view)>;

// What marks a text cut to fit: U+2026, the ellipsis.
inline constexpr std::string_view ellipsis = "\xE2\x80\xA6";

// The text whole when `width` gives it at most `maxWidth`; otherwise as much
// of its start as fits with the ellipsis after it, or nothing when not even
// the ellipsis fits. The measure is asked a number of times that grows with
// the logarithm of the text's length, so it may be slow. For names.
std::string fitKeepingStart(std::string_view text, float maxWidth, const TextWidth& width);

// The same, keeping the end after the ellipsis. For paths.
std::string fitKeepingEnd(std::string_view text, float maxWidth, const TextWidth& width);
