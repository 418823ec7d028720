#pragma once

#include "common/text_shortening.h"

#include <cstddef>
#include <string>
#include <vector>

// The line above the folder map that says where it is zoomed: the folders
// from the scanned root down to the one it shows, each a way back to it.
// Pure; any thread may call it.

// What the parts are separated by.
inline constexpr std::string_view breadcrumbSeparator = " > ";

struct BreadcrumbPart {
    enum class Kind { Folder, Hidden, Separator };
    Kind kind = Kind::Folder;
    std::string text; // as drawn
    // The folder it goes back to, as the number of names below the root's
    // (0: the root); for a Hidden part, the deepest of those it stands for.
    std::size_t level = 0;
    float x = 0, width = 0; // from the line's start, as `measure` gives them
};

// The parts for `names` (the root's first, a path, then each folder's) in
// a line `width` wide: every name as printable() shows it, separated. When
// they do not fit, the names after the root give way, from the second on, to
// one ellipsis that stands for those hidden; then the last name is cut at
// its end, then the root's at its start. Empty for no names.
std::vector<BreadcrumbPart> fitBreadcrumb(const std::vector<std::string>& names, float width,
                                          const TextWidth& measure);
