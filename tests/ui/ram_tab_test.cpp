#include "app/app_state.h"
#include "tools/memory_panel.h"
#include "ui_driver.h"

#include <future>
#include <gtest/gtest.h>
#include <mutex>

namespace {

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
    int queries = 0;
    std::mutex trimmedMutex; // the trim runs on a thread of its own
    std::vector<ProcessId> trimmed;

    void SetUp() override {
        memoryPanel = MemoryPanel{};
        memoryPanel.queryMemory = [this] {
            ++queries;
            return MemoryStatusQuery{.status = status, .errorNumber = errorNumber};
        };
        memoryPanel.processes.listProcesses = [] { return std::vector<ProcessId>{0, 1, 4242}; };
        memoryPanel.processes.trimWorkingSet = [this](ProcessId id) {
            const std::lock_guard lock(trimmedMutex);
            trimmed.push_back(id);
            return true;
        };
        app.activeTab = Tab::Ram;
    }
    void TearDown() override { memoryPanel = MemoryPanel{}; }

    std::vector<ProcessId> trimmedSoFar() {
        const std::lock_guard lock(trimmedMutex);
        return trimmed;
    }

    // Draws frames until the trim has ended.
    void settle() {
        ui.frame(app);
        while (trimRunning(memoryPanel)) {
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

TEST_F(RamTabTest, FiguresAreWholeGigabytesWithTheExactLoad) {
    ui.frame(app);
    EXPECT_EQ(queries, 1);
    for (const char* text :
         {"RAM INFORMATION", "Total RAM: 15 GB", "Used RAM: 8 GB", "Free RAM: 7 GB", "Memory Usage: 50%",
          "RAM Optimization and Its Effects", "Fun Fact:",
          "Linux already reclaims memory on its own when RAM runs short; we just ask it to do "
          "so early",
          "rather than an automated loop."}) {
        EXPECT_TRUE(ui.showsText(text)) << text;
    }
    EXPECT_NE(ui.findItem("Clean Ram"), nullptr);
}

TEST_F(RamTabTest, TheExplanationSaysWhatTheLinuxTrimDoesInThreeParagraphs) {
    ui.frame(app);
    const std::string& text = ui.text();
    const auto trim =
        text.find("Clean Ram asks the Linux kernel to page out the memory of every running process");
    const auto rights =
        text.find("only to a user with the CAP_SYS_NICE capability, such as root; run by a plain");
    const auto drawbacks = text.find("While this process causes absolutely no physical or hardware damage");
    const auto advice = text.find("Therefore, it is best used as a manual \"emergency button\"");
    const auto funFact = text.find("Fun Fact:");
    ASSERT_NE(trim, std::string::npos) << text;
    EXPECT_LT(trim, rights);
    EXPECT_LT(rights, drawbacks);
    EXPECT_LT(drawbacks, advice);
    EXPECT_LT(advice, funFact);
    for (const char* windowsWord : {"EmptyWorkingSet", "Pagefile", "Windows"}) {
        EXPECT_FALSE(ui.showsText(windowsWord)) << windowsWord;
    }
}

TEST_F(RamTabTest, TheGaugeNumberClimbsTowardsTheLoad) {
    for (const char* value : {"1.5%", "3.0%", "4.4%", "5.7%"}) {
        ui.frame(app);
        EXPECT_TRUE(ui.showsText(value)) << value;
        EXPECT_TRUE(ui.showsText("Memory Usage: 50%"))
            << "the usage line shows the exact load from the first frame";
    }
    ui.frames(app, 200);
    EXPECT_TRUE(ui.showsText("49.9%") || ui.showsText("50.0%")) << ui.text();
}

TEST_F(RamTabTest, TheFillRisesFromTheBottomToTheSmoothedHeight) {
    memoryPanel.smoothedLoad = 50;
    ui.frame(app);
    const float x = gaugeLeft() + 30;
    const float bottom = tabTop + 160;
    EXPECT_EQ(ui.colorAt(ImVec2(x, bottom - 10)), blue);
    EXPECT_EQ(ui.colorAt(ImVec2(x, bottom - 78)), blue);
    EXPECT_EQ(ui.colorAt(ImVec2(x, bottom - 82)), gaugeBackground);
    EXPECT_EQ(ui.colorAt(ImVec2(x, tabTop + 2)), gaugeBackground);
    EXPECT_NE(ui.colorAt(ImVec2(x, tabTop - 2)), gaugeBackground) << "the gauge starts where the tab does";
}

TEST_F(RamTabTest, TheFillIsBlueAtEightyFiveAndRedAbove) {
    status->loadPercent = 85;
    memoryPanel.smoothedLoad = 85.0f;
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("85.0%"));
    const float x = gaugeLeft() + 30;
    EXPECT_EQ(ui.colorAt(ImVec2(x, tabTop + 140)), blue);

    status->loadPercent = 86;
    ui.frame(app);
    EXPECT_GT(memoryPanel.smoothedLoad, 85.0f);
    EXPECT_TRUE(ui.showsText("85.0%")) << "85.03 reads 85.0 but is above 85";
    EXPECT_EQ(ui.colorAt(ImVec2(x, tabTop + 140)), red);
}

TEST_F(RamTabTest, AFailedQueryPrintsItsErrorNumberEveryFrameAndShowsZeros) {
    status.reset();
    errorNumber = 5;
    memoryPanel.smoothedLoad = 40;
    testing::internal::CaptureStdout();
    ui.frames(app, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "non ram info 5\nnon ram info 5\n");
    for (const char* text : {"Total RAM: 0 GB", "Used RAM: 0 GB", "Free RAM: 0 GB", "Memory Usage: 0%"}) {
        EXPECT_TRUE(ui.showsText(text)) << text;
    }
    EXPECT_LT(memoryPanel.smoothedLoad, 40.0f) << "the gauge sinks";
}

TEST_F(RamTabTest, CleanRamTrimsEveryProcessOnceFromTheClickOn) {
    ui.frame(app);
    ui.moveMouse(ui.item("Clean Ram").center());
    ui.frame(app);
    ui.pressMouse();
    ui.frame(app);
    EXPECT_TRUE(trimmedSoFar().empty());
    ui.releaseMouse();
    ui.frame(app);
    EXPECT_TRUE(trimRunning(memoryPanel) || trimmedSoFar().size() == 2) << "the click starts the trim";
    settle();
    EXPECT_EQ(trimmedSoFar(), (std::vector<ProcessId>{1, 4242}));
    ui.frames(app, 3);
    EXPECT_EQ(trimmedSoFar().size(), 2u);
}

TEST_F(RamTabTest, TheFrameReturnsWhileTheTrimRunsAndTheButtonWaitsForIt) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> reached;
    memoryPanel.processes.trimWorkingSet = [&, first = true](ProcessId id) mutable {
        if (std::exchange(first, false)) {
            reached.set_value();
            released.wait();
        }
        const std::lock_guard lock(trimmedMutex);
        trimmed.push_back(id);
        return true;
    };
    int news = 0;
    memoryPanel.hasNews = [&news] { ++news; };
    ui.frame(app);
    ui.clickItem(app, "Clean Ram");
    reached.get_future().wait(); // the trim is stuck at its first process
    ui.frames(app, 3);
    EXPECT_TRUE(trimRunning(memoryPanel));
    EXPECT_TRUE(ui.showsText("Memory Usage: 50%")) << "the tab goes on drawing";
    ui.clickItem(app, "Clean Ram");
    release.set_value();
    settle();
    EXPECT_EQ(trimmedSoFar(), (std::vector<ProcessId>{1, 4242}))
        << "the second click found the button disabled";
    memoryPanel.trimmer.join(); // it tells its news after clearing its flag
    EXPECT_EQ(news, 1);
}

TEST_F(RamTabTest, SwitchingTabsResumesTheGaugeWhereItStood) {
    ui.frames(app, 3);
    ui.clickItem(app, "Overview");
    const float before = memoryPanel.smoothedLoad;
    ui.frames(app, 10);
    EXPECT_EQ(memoryPanel.smoothedLoad, before) << "only frames that draw the tab move the gauge";
    ui.clickItem(app, "Ram");
    EXPECT_FLOAT_EQ(memoryPanel.smoothedLoad, smoothLoad(before, 50));
}

TEST_F(RamTabTest, TheWindowAnimatesOnlyWhileTheGaugeGlidesOnItsTab) {
    ui.frame(app);
    EXPECT_TRUE(app.animating()) << "the gauge rises from 0 towards 50";
    ui.clickItem(app, "Overview");
    EXPECT_FALSE(app.animating()) << "the gauge stands still on other tabs";
    ui.clickItem(app, "Ram");
    ui.frames(app, 300);
    EXPECT_TRUE(ui.showsText("50.0%"));
    EXPECT_FALSE(app.animating()) << "at rest";
    status->loadPercent = 51;
    ui.frame(app);
    EXPECT_TRUE(app.animating()) << "a new load sets it gliding again";
}

} // namespace
