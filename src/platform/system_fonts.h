#pragma once

#include <optional>
#include <string>

// The fonts installed on the system, for the characters the program's own
// font lacks. UI thread; an answer may take milliseconds, so callers keep it.

// One face in an installed font file: a collection (.ttc) holds several.
struct FontFace {
    std::string path; // UTF-8
    int index = 0;
    bool operator==(const FontFace&) const = default;
};

// The installed face the system would draw `codePoint` with, or nothing when
// no installed font has it.
std::optional<FontFace> findFontFor(char32_t codePoint);
