#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Shortenings of UTF-8 text to a number of bytes, for the window and the
// terminal alike. A cut never falls inside a multi-byte character, so the
// shortened text may be a few bytes shorter than the limit. Pure; any thread
// may call them.

// The text whole when it has at most `maxBytes` bytes; otherwise "..." and
// as much of its end as fits in the rest. For paths, whose end tells most.
std::string shortenKeepingEnd(std::string_view text, std::size_t maxBytes);

// The text whole when it has at most `maxBytes` bytes; otherwise as much of
// its start as fits before a closing "..". For names.
std::string shortenKeepingStart(std::string_view text, std::size_t maxBytes);
