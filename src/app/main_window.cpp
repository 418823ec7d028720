#include "app/app_state.h"
#include "imgui.h"
#include "platform/volume.h"
#include "tools/junk_cleaner.h"
#include "tools/memory_panel.h"

#include <GLFW/glfw3.h>
#include <array>

namespace {

constexpr std::array<const char*, tabCount> tabLabels{"Overview", "Folders", "Large Files", "Cleanup", "Ram"};
constexpr ImVec4 activeTabColor{0.25f, 0.55f, 0.95f, 1.00f};
constexpr float navigationBarHeight = 58;

} // namespace

const char* tabLabel(Tab tab) {
    return tabLabels.at(static_cast<std::size_t>(tab));
}

AppState::AppState() : scanRoot(systemDrivePath()) {
    driveStatus.lastQuery = std::chrono::steady_clock::now() - std::chrono::seconds(10);
}

std::shared_ptr<const ScanResults> AppState::publishedResults() {
    std::shared_ptr<const ScanResults> results = scan.results();
    if (results->generation != views.generation) {
        // The selection belongs to the tree let go of, which is being freed
        // in the background: it must not be reached again.
        selectedFolder.reset();
    }
    views.follow(results->generation);
    return results;
}

bool AppState::animating() const {
    return activeTab == Tab::Ram && !gaugeSettled(memoryPanel.smoothedLoad, memoryPanel.loadPercent);
}

AppState::BackgroundWork AppState::backgroundWork() const {
    return {.scanning = scan.scanning,
            .cleaning = junkWorkRunning(junkCleaner),
            .trimming = trimRunning(memoryPanel)};
}

void AppState::setNewsHandler(const std::function<void()>& handler) {
    scan.setNewsHandler(handler);
    junkCleaner.hasNews = handler;
    memoryPanel.hasNews = handler;
}

void AppState::stopWork() {
    scan.stopScan();
    junkCleaner.worker.request_stop();
    memoryPanel.trimmer.request_stop();
    if (junkCleaner.worker.joinable()) {
        junkCleaner.worker.join();
    }
    if (memoryPanel.trimmer.joinable()) {
        memoryPanel.trimmer.join();
    }
}

void AppState::drawMainWindow(GLFWwindow* window) {
    int width = 0;
    int height = 0;
    glfwGetWindowSize(window, &width, &height);
    drawMainWindow(static_cast<float>(width), static_cast<float>(height));
}

void AppState::drawMainWindow(float width, float height) {
    refreshDriveStatus(scanRoot);

    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_None, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width, height), ImGuiCond_None);
    ImGui::Begin("##main", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoBringToFrontOnFocus);
    drawNavigationBar(width);
    ImGui::SetCursorPosY(navigationBarHeight);
    const float tabHeight = height - navigationBarHeight;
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
    ImGui::End();
}

void AppState::drawNavigationBar(float width) {
    ImGui::SetCursorPos(ImVec2(12, 14));
    ImGui::Text("Quarvel");
    ImGui::SameLine(width * 0.5f - 200, -1);
    for (int i = 0; i < tabCount; ++i) {
        const auto tab = static_cast<Tab>(i);
        // Push and pop hang on the same reading, so they pair even when this
        // very click changes the active tab.
        const bool marked = activeTab == tab;
        if (marked) {
            ImGui::PushStyleColor(ImGuiCol_Button, activeTabColor);
        }
        if (ImGui::Button(tabLabel(tab), ImVec2(100, 28))) {
            activeTab = tab;
        }
        if (marked) {
            ImGui::PopStyleColor(1);
        }
        if (i + 1 < tabCount) {
            ImGui::SameLine(0, 6);
        }
    }
    ImGui::Separator();
}
