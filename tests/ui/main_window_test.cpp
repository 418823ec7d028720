#include "app/app_state.h"
#include "fixture_tree.h"
#include "scoped_environment.h"
#include "tools/junk_cleaner.h"
#include "tools/memory_panel.h"
#include "ui_driver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <vector>

namespace {

const char* const labels[] = {"Overview", "Folders", "Large Files", "Cleanup", "Ram"};

constexpr UiDriver::Color marked{64, 140, 242}; // the active blue, (0.25, 0.55, 0.95)
constexpr UiDriver::Color plain{51, 51, 64};    // the theme's button, (0.20, 0.20, 0.25)

// Which buttons show the active blue in the last frame, in bar order.
std::vector<std::string> markedButtons(const UiDriver& ui) {
    std::vector<std::string> result;
    for (const char* label : labels) {
        if (ui.colorAt(ui.item(label).min + ImVec2(3, 3)) == marked) {
            result.push_back(label);
        }
    }
    return result;
}

using Names = std::vector<std::string>;

// What the frame loop clears to: the main window paints no background of its own.
constexpr UiDriver::Color background{23, 23, 28};

TEST(MainWindowTest, CoversTheWholeWindowWithoutTitleBar) {
    UiDriver ui;
    AppState app;
    ui.frame(app);
    ImGuiWindow* main = ImGui::FindWindowByName("##main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->Pos, ImVec2(0, 0));
    EXPECT_EQ(main->Size, ImVec2(1200, 800));
    EXPECT_EQ(ui.colorAt(ImVec2(600, 796)), background); // below the tab's panes
    EXPECT_EQ(ui.colorAt(ImVec2(200, 4)), background) << "no title bar along the top";
    EXPECT_EQ(ui.colorAt(ImVec2(1197, 797)), background) << "no resize grip in the corner";
}

// Whatever the mouse does to the window's frame, the window stays where it
// is, whole: it cannot be moved, resized or folded to its title.
TEST(MainWindowTest, DraggingOrDoubleClickingItsEdgesMovesNothing) {
    struct Gesture {
        const char* what;
        ImVec2 from, to;
        bool twice;
    };
    for (const Gesture& g : {Gesture{"drag the margin", {600, 796}, {700, 600}, false},
                             Gesture{"drag the top", {200, 4}, {300, 200}, false},
                             Gesture{"drag the corner", {1198, 798}, {900, 500}, false},
                             Gesture{"drag the left edge", {1, 400}, {200, 400}, false},
                             Gesture{"double-click the top", {200, 4}, {200, 4}, true}}) {
        UiDriver ui;
        AppState app;
        ui.frame(app);
        const ImVec2 overview = ui.item("Overview").min;
        ui.moveMouse(g.from);
        ui.frame(app);
        EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_Arrow) << g.what << ": no resize offered";
        for (int press = 0; press < (g.twice ? 2 : 1); ++press) {
            ui.pressMouse();
            ui.frame(app);
            ui.moveMouse(g.to);
            ui.frames(app, 3);
            ui.releaseMouse();
            ui.frame(app);
        }
        ui.moveMouse(ImVec2(600, 796));
        ui.frame(app);
        const ImGuiWindow* main = ImGui::FindWindowByName("##main");
        ASSERT_NE(main, nullptr) << g.what;
        EXPECT_EQ(main->Pos, ImVec2(0, 0)) << g.what;
        EXPECT_EQ(main->Size, ImVec2(1200, 800)) << g.what;
        EXPECT_FALSE(main->Collapsed) << g.what;
        EXPECT_EQ(ui.item("Overview").min, overview) << g.what;
        EXPECT_EQ(ui.colorAt(ImVec2(600, 796)), background) << g.what;
    }
}

// A click on the main window never lifts it over another window drawn
// beside it, which stays on top.
constexpr UiDriver::Color other{200, 40, 40}; // another window's background

TEST(MainWindowTest, AClickOnItLeavesOtherWindowsAboveIt) {
    UiDriver ui;
    AppState app;
    const auto draw = [&app, &ui] {
        app.drawMainWindow(ui.width(), ui.height());
        ImGui::SetNextWindowPos(ImVec2(700, 300));
        ImGui::SetNextWindowSize(ImVec2(200, 200));
        ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(other.r, other.g, other.b, 255));
        ImGui::Begin("other", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs);
        ImGui::End();
        ImGui::PopStyleColor();
    };
    ui.frame(draw);
    ASSERT_EQ(ui.colorAt(ImVec2(800, 400)), other);
    ui.moveMouse(ImVec2(600, 796));
    ui.frame(draw);
    ui.pressMouse();
    ui.frame(draw);
    ui.releaseMouse();
    ui.frame(draw);
    ui.frame(draw);
    EXPECT_EQ(ui.colorAt(ImVec2(800, 400)), other);
}

TEST(MainWindowTest, TitleAndButtonRowStandWhereTheLayoutPutsThem) {
    UiDriver ui;
    AppState app;
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("Quarvel"));
    const auto title = ui.glyphBounds(ImRect(0, 0, 390, 50));
    ASSERT_TRUE(title.has_value());
    EXPECT_NEAR(title->Min.x, 12, 1.5);
    EXPECT_NEAR(title->Min.y, 14, 3);

    float x = 400;
    for (const char* label : labels) {
        const DrawnItem& button = ui.item(label);
        EXPECT_EQ(button.min, ImVec2(x, 14)) << label;
        EXPECT_EQ(button.max, ImVec2(x + 100, 42)) << label;
        x += 106;
    }
    EXPECT_EQ(ui.item("Ram").max.x, 924);
}

TEST(MainWindowTest, ButtonRowIsCentredOnNarrowerWindowsToo) {
    UiDriver ui(1000, 700);
    AppState app;
    ui.frame(app);
    EXPECT_EQ(ui.item("Overview").min.x, 300);
    EXPECT_EQ(ui.item("Ram").max.x, 824);
}

TEST(MainWindowTest, StartsOnTheOverviewWithOnlyItsButtonMarked) {
    UiDriver ui;
    AppState app;
    ui.frame(app);
    EXPECT_EQ(app.activeTab, Tab::Overview);
    EXPECT_EQ(markedButtons(ui), Names{"Overview"});
    EXPECT_EQ(ui.colorAt(ui.item("Folders").min + ImVec2(3, 3)), plain);
}

TEST(MainWindowTest, ClickingAButtonMakesItsTabActiveAndMovesTheMark) {
    for (int target = 0; target < tabCount; ++target) {
        UiDriver ui;
        AppState app;
        ui.frame(app);
        ui.clickItem(app, labels[target]);
        EXPECT_EQ(app.activeTab, static_cast<Tab>(target)) << labels[target];
        ui.moveMouse(ImVec2(600, 700)); // away from the buttons, so no hover colour
        ui.frame(app);
        EXPECT_EQ(markedButtons(ui), Names{labels[target]});
    }
}

TEST(MainWindowTest, InTheClickFrameButtonsRightOfTheClickAlreadyCompareWithTheNewTab) {
    UiDriver ui;
    AppState app;
    app.activeTab = Tab::Ram;
    ui.frame(app);
    EXPECT_EQ(markedButtons(ui), Names{"Ram"});
    ui.moveMouse(ui.item("Overview").center());
    ui.frame(app);
    ui.pressMouse();
    ui.frame(app);
    ui.releaseMouse();
    ui.frame(app); // the click frame: Overview was drawn unmarked, and Ram now compares with Overview
    EXPECT_EQ(app.activeTab, Tab::Overview);
    EXPECT_EQ(markedButtons(ui), Names{});
    ui.frame(app);
    EXPECT_EQ(ui.colorAt(ui.item("Ram").min + ImVec2(3, 3)), plain);
}

TEST(MainWindowTest, ClickingTheActiveTabChangesNothing) {
    UiDriver ui;
    AppState app;
    app.activeTab = Tab::Cleanup;
    ui.frame(app);
    ui.clickItem(app, "Cleanup");
    EXPECT_EQ(app.activeTab, Tab::Cleanup);
    ui.moveMouse(ImVec2(600, 700));
    ui.frame(app);
    EXPECT_EQ(markedButtons(ui), Names{"Cleanup"});
}

TEST(MainWindowTest, ATabValueOutOfRangeDrawsOnlyTheBar) {
    UiDriver ui;
    AppState app;
    app.activeTab = static_cast<Tab>(7);
    ui.frame(app);
    EXPECT_EQ(markedButtons(ui), Names{});
    EXPECT_NE(ui.findItem("Ram"), nullptr);
}

TEST(MainWindowTest, FirstFrameQueriesTheDriveCapacity) {
    UiDriver ui;
    AppState app;
    EXPECT_FALSE(app.driveStatus.queried);
    ui.frame(app);
    EXPECT_TRUE(app.driveStatus.queried);
    EXPECT_GT(app.driveStatus.totalGb, 0);
}

// Counts the news the workers bring and lets a test wait for it, as the
// frame loop waits for events until the news handler wakes it.
class NewsWaiter {
  public:
    std::function<void()> handler() {
        return [this] {
            {
                const std::lock_guard lock(mutex_);
                ++count_;
            }
            arrived_.notify_all();
        };
    }
    int count() {
        const std::lock_guard lock(mutex_);
        return count_;
    }
    // Waits for news after the first `seen`, at most a minute; true when it came.
    bool waitBeyond(int seen) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::minutes(1), [&] { return count_ > seen; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    int count_ = 0;
};

// Draws a frame each time news beyond the first `seen` comes, and only then,
// as the waiting frame loop does, until `running` says the work has ended;
// false when news stopped coming first. `seen` is counted before the work
// starts, so that no news is missed.
bool drawOnNewsWhile(UiDriver& ui, AppState& app, NewsWaiter& news, int seen,
                     const std::function<bool()>& running) {
    while (running()) {
        if (!news.waitBeyond(seen)) {
            return false;
        }
        seen = news.count();
        ui.frame(app);
    }
    return true;
}

TEST(MainWindowTest, EveryWorkerBringsItsNewsToTheOneHandler) {
    FixtureTree tree;
    tree.file("a.txt", 10);
    tree.file("temp/old.tmp", 1000);
    // The cleaner measures folders of the test's own (and, on Linux, the
    // package cache, which measuring leaves as it is).
    const ScopedEnvironment windir("WINDIR", tree.folder("windows"));
    const ScopedEnvironment tmpdir("TMPDIR", std::nullopt);
    const ScopedEnvironment temp("TEMP", tree.folder("temp"));
    const ScopedEnvironment cache("XDG_CACHE_HOME", tree.folder("cache"));
    NewsWaiter news;
    std::atomic<int> trims{0};
    UiDriver ui;
    AppState app;
    app.memoryPanel.processes.listProcesses = [] { return std::vector<ProcessId>{4242}; };
    app.memoryPanel.processes.trimWorkingSet = [&trims](ProcessId) {
        ++trims;
        return true;
    };
    app.setNewsHandler(news.handler());

    app.scan.startScan(tree.path());
    app.scan.stopScan(); // joins the worker, whose end is news
    EXPECT_GE(news.count(), 1) << "the scan";

    // The Cleanup tab's first frame starts measuring every location; the
    // frames the cleaner's news brings take its results in.
    int seen = news.count();
    app.activeTab = Tab::Cleanup;
    ui.frame(app);
    ASSERT_TRUE(drawOnNewsWhile(ui, app, news, seen, [&app] { return junkWorkRunning(app.junkCleaner); }))
        << "the cleaner fell silent before its job ended";
    EXPECT_TRUE(app.junkCleaner.junkAllMeasured);
    for (const JunkLocation& location : app.junkCleaner.junkLocations) {
        EXPECT_TRUE(location.measured) << location.name;
    }

    // The same for the trim the Ram tab's button starts.
    app.activeTab = Tab::Ram;
    ui.frame(app);
    seen = news.count();
    ui.clickItem(app, "Clean Ram");
    ui.frames(app, 2); // the confirmation stands where it can be clicked
    EXPECT_EQ(trims, 0) << "the trim waits for the confirmation";
    ui.clickItem(app, "Yes, Clean");
    ASSERT_TRUE(drawOnNewsWhile(ui, app, news, seen, [&app] { return trimRunning(app.memoryPanel); }))
        << "the trim fell silent before it ended";
    EXPECT_EQ(trims, 1);

    app.setNewsHandler({});
    EXPECT_FALSE(app.junkCleaner.hasNews);
    EXPECT_FALSE(app.memoryPanel.hasNews);
}

// Ctrl with plus or minus makes the whole interface larger or smaller, text
// and controls alike, from the next frame on; Ctrl with 0 gives it back its
// size. The key alone is no zoom.
TEST(MainWindowTest, CtrlWithPlusMinusOrZeroZoomsTheWholeInterface) {
    UiDriver ui;
    AppState app;
    ui.frames(app, 2);
    const auto buttonSize = [&] { return ui.item("Folders").max - ui.item("Folders").min; };
    const ImVec2 button = buttonSize();
    const auto textSize = [&] {
        float size = 0;
        ui.frame([&] { size = ImGui::GetFontSize(); });
        return size;
    };
    const float text = textSize();
    struct Step {
        ImGuiKeyChord keys;
        float zoom;
    };
    for (const Step& step :
         {Step{ImGuiMod_Ctrl | ImGuiKey_Equal, 1.1f}, Step{ImGuiMod_Ctrl | ImGuiKey_KeypadAdd, 1.25f},
          Step{ImGuiKey_Equal, 1.25f}, Step{ImGuiMod_Ctrl | ImGuiKey_Minus, 1.1f},
          Step{ImGuiMod_Ctrl | ImGuiKey_0, 1.0f}, Step{ImGuiMod_Ctrl | ImGuiKey_Minus, 0.9f}}) {
        ui.pressKeys(app, step.keys);
        ui.frames(app, 2);
        EXPECT_FLOAT_EQ(app.zoom, step.zoom);
        EXPECT_NEAR(buttonSize().x, button.x * step.zoom, 1.0f);
        EXPECT_NEAR(buttonSize().y, button.y * step.zoom, 1.0f);
        // Dear ImGui draws text at whole pixel sizes.
        EXPECT_NEAR(textSize(), text * step.zoom, 1.0f);
    }
}

} // namespace
