#pragma once

#include "app/app_state.h"
#include "platform/wording.h"
#include "tools/memory_panel.h"
#include "ui_driver.h"

#include <future>
#include <gtest/gtest.h>
#include <mutex>

using namespace std::chrono_literals;

constexpr std::uint64_t gib = 1ull << 30;
constexpr float tabTop = 58; // where the main window leaves the cursor
constexpr UiDriver::Color gaugeBackground{40, 40, 40};
constexpr UiDriver::Color blue{30, 144, 255};
constexpr UiDriver::Color red{220, 50, 50};

// The Ram tab over a memory status and process list of the test's own.
class RamTabTest : public ::testing::Test {
  protected:
    UiDriver ui;
    AppState app;
    std::optional<MemoryStatus> status =
        MemoryStatus{static_cast<std::uint64_t>(15.9 * gib), static_cast<std::uint64_t>(7.1 * gib), 50};
    unsigned long errorNumber = 0;
    bool privileged = false;
    int queries = 0;
    std::mutex trimmedMutex; // the trim runs on a thread of its own
    std::vector<ProcessId> trimmed;

    void SetUp() override {
        app.memoryPanel = MemoryPanel{};
        app.memoryPanel.queryMemory = [this] {
            ++queries;
            return MemoryStatusQuery{.status = status, .errorNumber = errorNumber};
        };
        app.memoryPanel.processes.listProcesses = [] { return std::vector<ProcessId>{0, 1, 4242}; };
        app.memoryPanel.processes.trimWorkingSet = [this](ProcessId id) {
            const std::lock_guard lock(trimmedMutex);
            trimmed.push_back(id);
            return true;
        };
        app.memoryPanel.privileged = [this] { return privileged; };
        app.activeTab = Tab::Ram;
    }
    void TearDown() override { app.memoryPanel = MemoryPanel{}; }

    std::vector<ProcessId> trimmedSoFar() {
        const std::lock_guard lock(trimmedMutex);
        return trimmed;
    }

    // Clicks "Clean Ram" and draws frames until the confirmation stands
    // where it can be clicked.
    void openConfirmation() {
        ui.clickItem(app, "Clean Ram");
        ui.moveMouse(ImVec2(5, 790)); // off every button
        ui.frames(app, 2);
    }

    // Draws frames until the trim has ended.
    void settle() {
        ui.frame(app);
        while (trimRunning(app.memoryPanel)) {
            std::this_thread::sleep_for(1ms);
            ui.frame(app);
        }
    }

    // The gauge's left edge: the first pixel of its dark background along a
    // line through its upper part, where no fill reaches below 90 %.
    float gaugeLeft() const {
        for (float x = 0; x < ui.width(); x += 1) {
            if (ui.colorAt(ImVec2(x + 0.5f, tabTop + 8)) == gaugeBackground) {
                return x;
            }
        }
        ADD_FAILURE() << "no gauge drawn";
        return 0;
    }
};
