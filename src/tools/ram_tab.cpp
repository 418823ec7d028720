/*
 * Draws the memory tab each frame as three columns: the figures with the button for a trim, a
 * vertical gauge, and an explanatory text. drawRamTab updates the panel first, so the columns show
 * that frame's values. The button only opens a modal; the trim starts from the modal's own button.
 * The panel keeps the smoothed load and the gliding frame from one frame to the next.
 */
#include "app/app_state.h"
#include "app/ui_colors.h"
#include "app/ui_scale.h"
#include "imgui.h"
#include "platform/wording.h"
#include "tools/memory_panel.h"

namespace {

constexpr ImVec4 headingColor{0.20f, 0.60f, 1.00f, 1.00f};
constexpr ImVec4 usageColor{1.00f, 0.80f, 0.20f, 1.00f};
constexpr ImVec4 funFactColor{0.20f, 1.00f, 0.20f, 1.00f};
constexpr ImVec2 cleanButtonSize{150, 40}; // at 100 %
// OpenPopup and BeginPopupModal find the same modal through this one string. ImGui shows only the
// part before ##, so the title reads Confirm.
constexpr char confirmationName[] = "Confirm##CleanRam";

void drawConfirmation(MemoryPanel& panel) {
    if (!ImGui::BeginPopupModal(confirmationName, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        return;
    }
    ImGui::PushTextWrapPos(scaled(460));
    ImGui::TextUnformatted(memoryTrimWarning(panel.privileged()));
    ImGui::PopTextWrapPos();
    ImGui::Text("Are you sure?");
    ImGui::Spacing();
    if (ImGui::Button("Yes, Clean", ImVec2(scaled(120), 0))) {
        startWorkingSetTrim(panel);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine(0, -1);
    if (ImGui::Button("Cancel", ImVec2(scaled(120), 0))) {
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void drawFigures(const MemoryFigures& figures, MemoryPanel& panel) {
    ImGui::BeginGroup();
    ImGui::SetWindowFontScale(1.5f);
    ImGui::TextColored(headingColor, "RAM INFORMATION");
    ImGui::SetWindowFontScale(1.0f);
    ImGui::Separator();
    ImGui::Spacing();

    ImGui::SetWindowFontScale(1.2f);
    ImGui::Text("Total RAM: %llu GB", static_cast<unsigned long long>(figures.totalGb));
    ImGui::Text("Used RAM: %llu GB", static_cast<unsigned long long>(figures.usedGb));
    ImGui::Text("Free RAM: %llu GB", static_cast<unsigned long long>(figures.freeGb));
    ImGui::Spacing();
    ImGui::TextColored(usageColor, "Memory Usage: %lu%%", static_cast<unsigned long>(figures.loadPercent));
    // The font scale stays set on the window until changed; without this reset the button and the
    // next columns would inherit it.
    ImGui::SetWindowFontScale(1.0f);
    ImGui::Spacing();
    ImGui::Spacing();

    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, scaled(ImVec2(10, 5)));
    // Blocks the button while a trim runs, so the modal can't be opened for a second one.
    ImGui::BeginDisabled(trimRunning(panel));
    if (ImGui::Button("Clean Ram", scaled(cleanButtonSize))) {
        ImGui::OpenPopup(confirmationName, 0);
    }
    ImGui::EndDisabled();
    ImGui::PopStyleVar(1);
    if (panel.lastRelease) {
        // Wrapped at the button's width, so that the figures keep theirs and
        // the gauge beside them does not move.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + scaled(cleanButtonSize.x));
        ImGui::PushStyleColor(ImGuiCol_Text, toImVec4(hintColor));
        ImGui::TextUnformatted(releasedMemoryText(*panel.lastRelease).c_str());
        ImGui::PopStyleColor(1);
        ImGui::PopTextWrapPos();
    }
    ImGui::EndGroup();
}

void drawGauge(float smoothedLoad) {
    ImGui::BeginGroup();
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const ImVec2 size = scaled(ImVec2(gaugeWidth, gaugeHeight));
    const ImVec2 bottom = top + size;
    const float rounding = scaled(5);
    const GaugeColor fill = gaugeFillColor(smoothedLoad);
    drawList->AddRectFilled(top, bottom, IM_COL32(40, 40, 40, 255), rounding, 0);
    // Screen y grows downward, so the fill's top edge is the bottom minus its height, and the fill
    // stands on the gauge's lower edge.
    drawList->AddRectFilled(ImVec2(top.x, bottom.y - scaled(gaugeFillHeight(smoothedLoad))), bottom,
                            IM_COL32(fill.r, fill.g, fill.b, 255), rounding, 0);
    drawList->AddRect(top, bottom, IM_COL32(200, 200, 200, 255), rounding, 0, scaled(2));
    // Draw list shapes take no room in the layout; this reserves the gauge's size, so the
    // percentage lands below it and the next column beside it.
    ImGui::Dummy(size);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + scaled(10));
    ImGui::Text("%.1f%%", smoothedLoad);
    ImGui::EndGroup();
}

void drawExplanation() {
    ImGui::BeginGroup();
    ImGui::SetWindowFontScale(1.4f);
    ImGui::TextColored(headingColor, "RAM Optimization and Its Effects");
    ImGui::SetWindowFontScale(1.0f);
    ImGui::Spacing();
    ImGui::TextWrapped("%s", memoryTrimExplanation());
    ImGui::SetWindowFontScale(1.3f);
    ImGui::TextColored(funFactColor, "Fun Fact:");
    ImGui::SetWindowFontScale(1.1f);
    ImGui::TextWrapped("%s", memoryTrimFunFact());
    ImGui::SetWindowFontScale(1.0f);
    ImGui::EndGroup();
}

} // namespace

void AppState::drawRamTab(float, float) {
    MemoryPanel& panel = memoryPanel;
    const int frame = ImGui::GetFrameCount();
    const MemoryFigures figures =
        updateMemoryPanel(panel, glideSteps(panel.glidingFrame == frame - 1, ImGui::GetIO().DeltaTime));
    // Holds this frame's number while the gauge still moves, and -1 once it has settled. A stored
    // 100 makes the check above true in frame 101; if the tab is next drawn in frame 150, 100
    // differs from 149 and the glide doesn't count as continuing.
    panel.glidingFrame = gaugeSettled(panel.smoothedLoad, panel.loadPercent) ? -1 : frame;
    drawFigures(figures, panel);
    ImGui::SameLine(0, scaled(50));
    drawGauge(panel.smoothedLoad);
    ImGui::SameLine(0, scaled(50));
    drawExplanation();
    drawConfirmation(panel);
}
