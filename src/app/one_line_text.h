#pragma once

#include "imgui.h"

#include <string>
#include <string_view>

// Names and paths taken from the disk, which may hold anything, shown on one
// line of the window: as printable() shows them, and cut with an ellipsis
// where they meet the next column. UI thread only.

// The width of `text` in the current font, "##" and all.
float textWidth(std::string_view text);

// Which part of a text that does not fit is kept: a name's start, a path's end.
enum class Keep { Start, End };

struct OneLine {
    std::string shown;
    bool cut = false;
};

// `text` as printable() shows it, cut to at most `maxWidth` in the current font.
OneLine oneLine(std::string_view text, float maxWidth, Keep keep);

// When `line` was cut and the last item is hovered, a tooltip with all of
// `text`, the text the line was made from, as printable() shows it.
void tooltipWhenCut(const OneLine& line, std::string_view text);

// Draws `prefix` and then `text` as oneLine shows it in what remains of
// `maxWidth`, as one item in `color`, with the whole text in a tooltip when
// it was cut. `prefix` is ours and drawn as it is.
void drawOneLine(std::string_view prefix, std::string_view text, float maxWidth, Keep keep,
                 const ImVec4& color);
void drawOneLine(std::string_view prefix, std::string_view text, float maxWidth, Keep keep);
