/*
 * Builds the whole style at 100 % and then scales it for the screen and the user. Sizes are
 * multiplied once here; the two factors also stay in the style as font scales, from which
 * ui_scale.h works out the scale for sizes given in the drawing code.
 */
#include "app/theme.h"

#include "imgui.h"

namespace {

ImGuiStyle themedStyle() {
    ImGuiStyle style;
    // Fills every colour, so those not set below keep the dark preset's value.
    ImGui::StyleColorsDark(&style);
    style.WindowRounding = 4.0f;
    style.WindowBorderSize = 0.0f;
    style.ChildRounding = 4.0f;
    style.ChildBorderSize = 1.0f;
    style.FramePadding = ImVec2(8.0f, 5.0f);
    style.FrameRounding = 4.0f;
    style.ItemSpacing = ImVec2(8.0f, 6.0f);
    style.ScrollbarRounding = 3.0f;
    style.GrabRounding = 3.0f;

    ImVec4* colors = style.Colors;
    colors[ImGuiCol_WindowBg] = ImVec4(0.09f, 0.09f, 0.11f, 1.00f);
    colors[ImGuiCol_ChildBg] = ImVec4(0.12f, 0.12f, 0.15f, 1.00f);
    colors[ImGuiCol_PopupBg] = ImVec4(0.12f, 0.12f, 0.15f, 1.00f);
    colors[ImGuiCol_Border] = ImVec4(0.25f, 0.25f, 0.30f, 1.00f);
    colors[ImGuiCol_FrameBg] = ImVec4(0.15f, 0.15f, 0.18f, 1.00f);
    colors[ImGuiCol_FrameBgHovered] = ImVec4(0.20f, 0.20f, 0.25f, 1.00f);
    colors[ImGuiCol_TitleBg] = ImVec4(0.09f, 0.09f, 0.11f, 1.00f);
    colors[ImGuiCol_TitleBgActive] = ImVec4(0.12f, 0.20f, 0.35f, 1.00f);
    colors[ImGuiCol_ScrollbarBg] = ImVec4(0.09f, 0.09f, 0.11f, 1.00f);
    colors[ImGuiCol_ScrollbarGrab] = ImVec4(0.20f, 0.35f, 0.60f, 1.00f);
    colors[ImGuiCol_CheckMark] = ImVec4(0.25f, 0.55f, 0.95f, 1.00f);
    colors[ImGuiCol_SliderGrab] = ImVec4(0.25f, 0.55f, 0.95f, 1.00f);
    colors[ImGuiCol_Button] = ImVec4(0.20f, 0.20f, 0.25f, 1.00f);
    colors[ImGuiCol_ButtonHovered] = ImVec4(0.28f, 0.45f, 0.80f, 1.00f);
    colors[ImGuiCol_ButtonActive] = ImVec4(0.25f, 0.55f, 0.95f, 1.00f);
    // Alpha below 1 lets the background show through; hovering and pressing raise it to 0.70 and
    // 1.00.
    colors[ImGuiCol_Header] = ImVec4(0.20f, 0.40f, 0.70f, 0.50f);
    colors[ImGuiCol_HeaderHovered] = ImVec4(0.25f, 0.50f, 0.85f, 0.70f);
    colors[ImGuiCol_HeaderActive] = ImVec4(0.25f, 0.55f, 0.95f, 1.00f);
    colors[ImGuiCol_Separator] = ImVec4(0.25f, 0.25f, 0.30f, 1.00f);
    return style;
}

} // namespace

void applyTheme(float contentScale, float zoom) {
    ImGuiStyle& style = ImGui::GetStyle();
    // From the unscaled look each time, so that scales never compound.
    style = themedStyle();
    // Leaves the font scales alone, hence the two lines below. With 1.5 and 1.1 the factor is
    // 1.65, and a padding of 8 becomes 13, the fraction dropped.
    style.ScaleAllSizes(contentScale * zoom);
    style.FontScaleDpi = contentScale;
    style.FontScaleMain = zoom;
}
