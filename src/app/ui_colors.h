#pragma once

#include "common/colors.h"
#include "imgui.h"

#include <string_view>

inline ImVec4 toImVec4(Rgba color) {
    return ImVec4(color.r, color.g, color.b, color.a);
}

// One line of the program's own words in the hint colour.
inline void drawHintLine(std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, toImVec4(hintColor));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor(1);
}
