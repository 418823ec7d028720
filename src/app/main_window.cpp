// The AppState operations that draw the window and its navigation bar; the
// rest of AppState is in app_state.cpp.

#include "app/app_state.h"
#include "app/interface_scale.h"
#include "app/one_line_text.h"
#include "app/ui_colors.h"
#include "app/ui_scale.h"
#include "imgui.h"
#include "platform/wording.h"
#include "views/item_menu_drawing.h"

#include <GLFW/glfw3.h>

namespace {

constexpr ImVec4 activeTabColor{0.25f, 0.55f, 0.95f, 1.00f};
constexpr float navigationBarHeight = 58; // at 100 %, like every size below

} // namespace

void AppState::drawMainWindow(GLFWwindow* window) {
    int width = 0;
    int height = 0;
    glfwGetWindowSize(window, &width, &height);
    drawMainWindow(static_cast<float>(width), static_cast<float>(height));
}

void AppState::drawMainWindow(float width, float height) {
    if (collectItemWork(items, scan)) {
        // What was removed changed the free space: read it again now.
        driveStatus.lastQuery = {};
    }
    refreshDriveStatus(scanRoot);
    takeZoomKeys();

    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_None, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width, height), ImGuiCond_None);
    // Its background would be one more layer of blended pixels over the
    // whole window in every frame, which under software OpenGL costs about
    // as much as the rest of a Folders tab frame; the frame loop clears to
    // the same colour instead.
    ImGui::Begin("##main", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoBackground);
    drawNavigationBar(width);
    ImGui::SetCursorPosY(scaled(navigationBarHeight));
    const float tabHeight = height - scaled(navigationBarHeight);
    switch (activeTab) {
    case Tab::Overview:
        drawOverviewTab(width, tabHeight);
        break;
    case Tab::Folders:
        drawFoldersTab(width, tabHeight);
        break;
    case Tab::LargeFiles:
        drawLargeFilesTab(width, tabHeight);
        break;
    case Tab::Cleanup:
        drawCleanupTab(width, tabHeight);
        break;
    case Tab::Ram:
        drawRamTab(width, tabHeight);
        break;
    default:
        // An item after the cursor move, so Dear ImGui does not take the move
        // for an attempt to grow the window.
        ImGui::Dummy(ImVec2(0, 0));
        break;
    }
    drawItemActionWindows(items);
    ImGui::End();
}

// Plus is shifted on many layouts, so Ctrl is the one modifier asked for.
void AppState::takeZoomKeys() {
    if (!ImGui::GetIO().KeyCtrl) {
        return;
    }
    const auto pressed = [](ImGuiKey main, ImGuiKey keypad) {
        return ImGui::IsKeyPressed(main, false) || ImGui::IsKeyPressed(keypad, false);
    };
    if (pressed(ImGuiKey_Equal, ImGuiKey_KeypadAdd)) {
        zoom = zoomStep(zoom, +1);
    } else if (pressed(ImGuiKey_Minus, ImGuiKey_KeypadSubtract)) {
        zoom = zoomStep(zoom, -1);
    } else if (pressed(ImGuiKey_0, ImGuiKey_Keypad0)) {
        zoom = zoomStep(zoom, 0);
    }
}

void AppState::drawNavigationBar(float width) {
    ImGui::SetCursorPos(scaled(ImVec2(12, 14)));
    ImGui::Text("Quarvel");
    ImGui::SameLine(width * 0.5f - scaled(200), -1);
    for (int i = 0; i < tabCount; ++i) {
        const auto tab = static_cast<Tab>(i);
        // Push and pop hang on the same reading, so they pair even when this
        // very click changes the active tab.
        const bool marked = activeTab == tab;
        if (marked) {
            ImGui::PushStyleColor(ImGuiCol_Button, activeTabColor);
        }
        if (ImGui::Button(tabLabel(tab), scaled(ImVec2(100, 28)))) {
            activeTab = tab;
        }
        if (marked) {
            ImGui::PopStyleColor(1);
        }
        if (i + 1 < tabCount) {
            ImGui::SameLine(0, scaled(6));
        }
    }
    if (handOffFailed->load()) {
        ImGui::SameLine(0, scaled(16));
        const OneLine line = oneLine(handOffFailureText(), ImGui::GetContentRegionAvail().x, Keep::Start);
        ImGui::TextColored(toImVec4(hintColor), "%s", line.shown.c_str());
        if (ImGui::IsItemHovered()) {
            ImGui::SetTooltip("%s", handOffFailureHint());
        }
    }
    ImGui::Separator();
}
