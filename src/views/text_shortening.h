#pragma once

#include <string>

// Shortenings of narrow text to a fixed number of bytes. They count bytes, not
// characters, so a cut may split a multi-byte character; Dear ImGui draws the
// stray bytes as a replacement glyph. Pure; any thread may call them.

// The text whole when it has at most `maxBytes` bytes; otherwise "..." and
// its last `maxBytes` - 3 bytes, `maxBytes` in all. For paths, whose end
// tells most.
std::string shortenKeepingEnd(const std::string& text, std::size_t maxBytes);

// The text whole when it has at most `maxBytes` bytes; otherwise its first
// `maxBytes` - 2 bytes and "..", `maxBytes` in all. For names.
std::string shortenKeepingStart(const std::string& text, std::size_t maxBytes);
