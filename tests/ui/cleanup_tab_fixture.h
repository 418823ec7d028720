#pragma once

#include "app/app_state.h"
#include "fixture_tree.h"
#include "platform/wording.h"
#include "scoped_environment.h"
#include "tools/junk_cleaner.h"
#include "ui_driver.h"

#include <filesystem>
#include <future>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

// Holds the cleaner's worker at its first news until released (at the
// latest when the object goes), so a test can draw frames while a job runs.
class WorkerGate {
  public:
    WorkerGate() : released_(release_.get_future().share()) {}
    ~WorkerGate() { release(); }
    WorkerGate(const WorkerGate&) = delete;
    WorkerGate& operator=(const WorkerGate&) = delete;

    std::function<void()> hasNews() {
        return [this] {
            if (!held_.exchange(true)) {
                reached_.set_value();
                released_.wait();
            }
        };
    }
    void waitUntilHeld() { reached_.get_future().wait(); }
    void release() {
        if (!done_) {
            done_ = true;
            release_.set_value();
        }
    }

  private:
    std::promise<void> release_;
    std::shared_future<void> released_;
    std::promise<void> reached_;
    std::atomic<bool> held_{false};
    bool done_ = false;
};

// The Cleanup tab over fixture folders: WINDIR, TEMP and XDG_CACHE_HOME point
// into a scratch folder, and so do the fixed prefetch and download caches, so
// no test can reach a real location. The cleaner's clock runs two days ahead,
// so every entry the fixtures make is old enough to go.
class CleanupTabTest : public ::testing::Test {
  protected:
    FixtureTree scratch;
    ScopedEnvironment windir{"WINDIR", scratch.folder("windows")};
    ScopedEnvironment tmpdir{"TMPDIR", std::nullopt};
    ScopedEnvironment temp{"TEMP", scratch.folder("temp")};
    ScopedEnvironment cache{"XDG_CACHE_HOME", scratch.folder("cache")};
    std::string windowsTemp = scratch.folder("windows/Temp");
    std::string userTemp = scratch.pathOf("temp");
    std::string thumbnails = scratch.folder("cache/thumbnails");
    std::string downloads = scratch.folder("downloads");
    UiDriver ui;
    AppState app;
    int lookups = 0;

    void SetUp() override {
        app.junkCleaner = JunkCleaner{};
        const auto fromEnvironment = app.junkCleaner.findFolders;
        app.junkCleaner.findFolders = [this, fromEnvironment] {
            ++lookups;
            JunkFolderPaths paths = fromEnvironment();
            paths.prefetch = thumbnails; // Windows has a fixed one
            paths.updateDownloads = downloads;
            return paths;
        };
        app.junkCleaner.clock = [] { return std::chrono::system_clock::now() + 48h; };
        // Nothing is protected, wherever the scratch folder lies; the tests of
        // refused rows name their own protected folders.
        app.junkCleaner.findProtectedPlaces = [] { return ProtectedPlaces{}; };
        scratch.filledFile("windows/Temp/setup.log", 4096);
        scratch.filledFile("temp/a/b.tmp", 3 << 20);
        scratch.filledFile("cache/thumbnails/large/t.png", 8192);
        app.activeTab = Tab::Cleanup;
    }
    void TearDown() override { app.junkCleaner = JunkCleaner{}; }

    // Draws frames until the cleaner's job has ended and its results show.
    void settle() {
        ui.frame(app);
        while (junkWorkRunning(app.junkCleaner)) {
            std::this_thread::sleep_for(1ms);
            ui.frame(app);
        }
        ui.frame(app);
    }

    // The four checkboxes of the last frame, in row order.
    std::vector<DrawnItem> checkboxes() const {
        std::vector<DrawnItem> result;
        for (const DrawnItem& item : ui.items()) {
            if (item.label == "##sel") {
                result.push_back(item);
            }
        }
        return result;
    }

    void tick(std::size_t row) {
        ASSERT_LT(row, 3u) << "no test ticks the download cache row";
        ui.click(app, checkboxes().at(row).center());
    }

    // Presses "Clean Selected" and waits for the ticked rows to be measured
    // anew and the modal to be sized and placed.
    void openConfirmation() {
        ui.clickItem(app, "Clean Selected");
        ui.moveMouse(ImVec2(5, 790)); // off every button
        settle();
        ui.frame(app);
    }

    void confirmDeletion() {
        ui.clickItem(app, "Yes, Delete");
        settle();
    }
};
