#pragma once

#include "imgui.h"
#include "scan/scan_state.h"

// Colours every tab shares: pane headings, and hints or empty-state messages.
inline constexpr ImVec4 paneHeadingColor{0.70f, 0.70f, 0.70f, 1.00f};
inline constexpr ImVec4 hintColor{0.50f, 0.50f, 0.50f, 1.00f};

inline ImVec4 toImVec4(Rgba color) {
    return ImVec4(color.r, color.g, color.b, color.a);
}
