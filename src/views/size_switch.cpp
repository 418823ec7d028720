/*
 * Draws rows of small buttons as switches. The size switch is the general one with two labels, and
 * it passes a click on to the view cache.
 */
#include "views/size_switch.h"

#include "imgui.h"

int drawSwitch(std::initializer_list<const char*> labels, int chosen) {
    const ImGuiStyle& style = ImGui::GetStyle();
    float width = 0;
    for (const char* label : labels) {
        width += ImGui::CalcTextSize(label).x + style.FramePadding.x * 2;
    }
    // One gap fewer than labels, so there must be at least one label.
    width += style.ItemInnerSpacing.x * static_cast<float>(labels.size() - 1);
    ImGui::SameLine();
    // The full width is measured first so that the last button ends at the right edge.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - width);
    int clicked = -1;
    int i = 0;
    for (const char* label : labels) {
        ImGui::PushStyleColor(ImGuiCol_Button,
                              style.Colors[i == chosen ? ImGuiCol_ButtonActive : ImGuiCol_FrameBg]);
        if (ImGui::SmallButton(label)) {
            clicked = i;
        }
        ImGui::PopStyleColor(1);
        if (static_cast<std::size_t>(i + 1) < labels.size()) {
            ImGui::SameLine(0, style.ItemInnerSpacing.x);
        }
        ++i;
    }
    return clicked;
}

bool drawSizeSwitch(ViewCache& views) {
    // Remembered before the click is handled: choosing the figure already shown then returns
    // false.
    const SizeKind shown = views.sizes;
    const int clicked = drawSwitch({"Size", "On disk"}, shown == SizeKind::Apparent ? 0 : 1);
    if (clicked >= 0) {
        views.showSizes(clicked == 0 ? SizeKind::Apparent : SizeKind::OnDisk);
    }
    return views.sizes != shown;
}
