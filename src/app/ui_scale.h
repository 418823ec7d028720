#pragma once

#include "imgui.h"

// The interface's sizes follow the screen's density and the user's zoom,
// both of which the style carries as font scales. Fixed pixel sizes in the
// drawing code are given at 100 % and pass through `scaled`.

inline float interfaceScale() {
    const ImGuiStyle& style = ImGui::GetStyle();
    return style.FontScaleMain * style.FontScaleDpi;
}

inline float scaled(float pixels) {
    return pixels * interfaceScale();
}

inline ImVec2 scaled(ImVec2 pixels) {
    return ImVec2(scaled(pixels.x), scaled(pixels.y));
}
