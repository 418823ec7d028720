#pragma once

// Colours as RGBA floats from 0 to 1, shared by every layer that picks a
// colour; drawing code converts them to what Dear ImGui takes.
struct Rgba {
    float r, g, b, a;
};

// Pane headings, and hints or empty-state messages, in every tab.
inline constexpr Rgba paneHeadingColor{0.70f, 0.70f, 0.70f, 1.00f};
inline constexpr Rgba hintColor{0.50f, 0.50f, 0.50f, 1.00f};
