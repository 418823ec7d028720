/*
 * Exercises the Ram tab by drawing frames, clicking items, and reading back the text, pixels and
 * panel state. Memory figures come from the fixture's status, so changing it between frames is how
 * a test feeds the panel a new reading. A trim takes two clicks, "Clean Ram" and then "Yes,
 * Clean", and runs on its own thread. Tests that let one run therefore call settle() before
 * comparing the final list of trimmed processes.
 */
#include "ram_tab_fixture.h"

#include <gtest/gtest.h>

namespace {

// Sizes are cut off, not rounded: 15.9 GiB reads as 15, 7.1 as 7, and the 8.8 in use as 8.
TEST_F(RamTabTest, FiguresAreWholeGigabytesWithTheExactLoad) {
    ui.frame(app);
    EXPECT_EQ(queries, 1);
    for (const char* text : {"RAM INFORMATION", "Total RAM: 15 GB", "Used RAM: 8 GB", "Free RAM: 7 GB",
                             "Memory Usage: 50%", "RAM Optimization and Its Effects",
                             "Fun Fact:", memoryTrimFunFact(), "rather than an automated loop."}) {
        EXPECT_TRUE(ui.showsText(text)) << text;
    }
    EXPECT_NE(ui.findItem("Clean Ram"), nullptr);
}

// The values fit a glide that closes 3 percent of the remaining gap per frame: 0 + 0.03 * 50 =
// 1.5, then 1.5 + 0.03 * 48.5 = 2.955, shown as 3.0. After some 200 frames the gap is about 0.1,
// hence the two accepted readings.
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
    // Starting the glide at its target keeps the fill still, so its height can be checked to the
    // pixel.
    app.memoryPanel.smoothedLoad = 50;
    ui.frame(app);
    const float x = gaugeLeft() + 30;
    const float bottom = tabTop + 160;
    EXPECT_EQ(ui.colorAt(ImVec2(x, bottom - 10)), blue);
    // The gauge is 160 pixels high, so 50 percent fills 80. The two samples, 78 and 82 above the
    // bottom, bracket that edge with two pixels to spare.
    EXPECT_EQ(ui.colorAt(ImVec2(x, bottom - 78)), blue);
    EXPECT_EQ(ui.colorAt(ImVec2(x, bottom - 82)), gaugeBackground);
    EXPECT_EQ(ui.colorAt(ImVec2(x, tabTop + 2)), gaugeBackground);
    EXPECT_NE(ui.colorAt(ImVec2(x, tabTop - 2)), gaugeBackground) << "the gauge starts where the tab does";
}

TEST_F(RamTabTest, TheFillIsBlueAtEightyFiveAndRedAbove) {
    status->loadPercent = 85;
    app.memoryPanel.smoothedLoad = 85.0f;
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("85.0%"));
    const float x = gaugeLeft() + 30;
    // This point lies 20 pixels above the bottom, well inside a fill of about 136 pixels, so only
    // the colour can change here.
    EXPECT_EQ(ui.colorAt(ImVec2(x, tabTop + 140)), blue);

    status->loadPercent = 86;
    ui.frame(app);
    EXPECT_GT(app.memoryPanel.smoothedLoad, 85.0f);
    EXPECT_TRUE(ui.showsText("85.0%")) << "85.03 reads 85.0 but is above 85";
    EXPECT_EQ(ui.colorAt(ImVec2(x, tabTop + 140)), red);
}

TEST_F(RamTabTest, AFailedQueryPrintsItsErrorNumberEveryFrameAndShowsZeros) {
    // With no status the query returns an empty optional along with the error number, and the
    // gauge's target becomes 0.
    status.reset();
    errorNumber = 5;
    app.memoryPanel.smoothedLoad = 40;
    testing::internal::CaptureStdout();
    ui.frames(app, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "non ram info 5\nnon ram info 5\n");
    for (const char* text : {"Total RAM: 0 GB", "Used RAM: 0 GB", "Free RAM: 0 GB", "Memory Usage: 0%"}) {
        EXPECT_TRUE(ui.showsText(text)) << text;
    }
    EXPECT_LT(app.memoryPanel.smoothedLoad, 40.0f) << "the gauge sinks";
}

TEST_F(RamTabTest, CleanRamAsksFirstAndTrimsNothing) {
    ui.frame(app);
    openConfirmation();
    for (const char* text : {memoryTrimWarning(false), "Are you sure?"}) {
        EXPECT_TRUE(ui.showsText(text)) << text;
    }
    EXPECT_NE(ui.findItem("Yes, Clean"), nullptr);
    EXPECT_NE(ui.findItem("Cancel"), nullptr);
    // Extra frames give a trim started by mistake time to show up before the checks below.
    ui.frames(app, 3);
    EXPECT_FALSE(trimRunning(app.memoryPanel));
    EXPECT_TRUE(trimmedSoFar().empty());
    EXPECT_FALSE(app.memoryPanel.pendingRelease.has_value());
}

TEST_F(RamTabTest, CancelClosesTheConfirmationAndTrimsNothing) {
    ui.frame(app);
    openConfirmation();
    ui.clickItem(app, "Cancel");
    ui.frames(app, 3);
    EXPECT_EQ(ui.findItem("Yes, Clean"), nullptr);
    EXPECT_FALSE(ui.showsText(memoryTrimWarning(false)));
    EXPECT_FALSE(trimRunning(app.memoryPanel));
    EXPECT_TRUE(trimmedSoFar().empty());
    EXPECT_FALSE(ui.showsText("released")) << "no trim, no figure";
}

TEST_F(RamTabTest, TheConfirmationWarnsOfWhatTheTrimReachesWithTheRightsItHas) {
    for (const bool asRoot : {false, true}) {
        privileged = asRoot;
        ui.frame(app);
        openConfirmation();
        EXPECT_TRUE(ui.showsText(memoryTrimWarning(asRoot))) << asRoot << "\n" << ui.text();
        EXPECT_FALSE(ui.showsText(memoryTrimWarning(!asRoot))) << asRoot;
        // The confirmation has to be closed before the next round, which opens it again with the
        // other rights.
        ui.clickItem(app, "Cancel");
        ui.frame(app);
    }
    EXPECT_TRUE(trimmedSoFar().empty());
}

// The fixture lists processes 0, 1 and 4242, but 0 must never reach the trim. Press and release
// are sent separately to show that the click counts on release.
TEST_F(RamTabTest, YesTrimsEveryProcessOnceFromTheClickOn) {
    ui.frame(app);
    openConfirmation();
    ui.moveMouse(ui.item("Yes, Clean").center());
    ui.frame(app);
    ui.pressMouse();
    ui.frame(app);
    EXPECT_TRUE(trimmedSoFar().empty());
    ui.releaseMouse();
    ui.frame(app);
    // The thread may finish before this line runs, so a complete list is accepted too. The flag is
    // read first: once it is down, the list is already full.
    EXPECT_TRUE(trimRunning(app.memoryPanel) || trimmedSoFar().size() == 2) << "the click starts the trim";
    settle();
    EXPECT_EQ(trimmedSoFar(), (std::vector<ProcessId>{1, 4242}));
    EXPECT_EQ(ui.findItem("Yes, Clean"), nullptr) << "the confirmation closed";
    ui.frames(app, 3);
    EXPECT_EQ(trimmedSoFar().size(), 2u);
}

TEST_F(RamTabTest, TheFrameReturnsWhileTheTrimRunsAndTheButtonWaitsForIt) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> reached;
    // The flag lives in the closure, so only the first process blocks; calling set_value a second
    // time would throw.
    app.memoryPanel.processes.trimWorkingSet = [&, first = true](ProcessId id) mutable {
        if (std::exchange(first, false)) {
            reached.set_value();
            released.wait();
        }
        // Locked only after the wait, so the stuck trim never holds the mutex that trimmedSoFar()
        // needs.
        const std::lock_guard lock(trimmedMutex);
        trimmed.push_back(id);
        return true;
    };
    int news = 0;
    app.memoryPanel.hasNews = [&news] { ++news; };
    ui.frame(app);
    openConfirmation();
    ui.clickItem(app, "Yes, Clean");
    reached.get_future().wait(); // the trim is stuck at its first process
    ui.frames(app, 3);
    EXPECT_TRUE(trimRunning(app.memoryPanel));
    EXPECT_TRUE(ui.showsText("Memory Usage: 50%")) << "the tab goes on drawing";
    ui.clickItem(app, "Clean Ram");
    ui.frames(app, 2);
    EXPECT_EQ(ui.findItem("Yes, Clean"), nullptr) << "the disabled button opens no confirmation";
    // Must come before settle(), which would otherwise loop forever on a trim that cannot end.
    release.set_value();
    settle();
    EXPECT_EQ(trimmedSoFar(), (std::vector<ProcessId>{1, 4242}))
        << "the second click found the button disabled";
    // Joining also makes the plain int safe to read here, and ends the thread before the locals
    // its callbacks refer to go out of scope.
    app.memoryPanel.trimmer.join(); // it tells its news after clearing its flag
    EXPECT_EQ(news, 1);
}

TEST_F(RamTabTest, AHintUnderTheButtonSaysWhatTheLastTrimReleased) {
    ui.frame(app);
    const DrawnItem button = ui.item("Clean Ram");
    const float gaugeBefore = gaugeLeft();
    // Up to the gauge, beside which the explanation stands.
    const ImRect underButton(button.min.x, button.max.y, gaugeBefore, button.max.y + 60);
    EXPECT_FALSE(ui.glyphBounds(underButton).has_value()) << "nothing under the button before a trim";

    struct Step {
        double availableAfterGib;
        const char* hint;
    };
    // Each trim starts from what the last one left: 7.1, then 8.6 GiB.
    const Step steps[] = {{8.6, "Released 1.50 GB of memory."}, {8.1, "No memory was released."}};
    for (const Step& step : steps) {
        openConfirmation();
        ui.clickItem(app, "Yes, Clean");
        // Changed after the click, so that the trim starts from the old figure: 8.6 - 7.1 gives
        // 1.50 released, while 8.1 - 8.6 is negative and counts as none.
        status->availableBytes = static_cast<std::uint64_t>(step.availableAfterGib * gib);
        settle();
        ui.frame(app);
        EXPECT_TRUE(ui.showsText(step.hint)) << step.hint << "\n" << ui.text();
        const auto hint = ui.glyphBounds(underButton);
        ASSERT_TRUE(hint.has_value()) << step.hint;
        EXPECT_LE(hint->Max.x, button.max.x + 1) << "wrapped at the button's width";
        // A single entry means that all the text in this area is drawn in the same grey.
        EXPECT_EQ(ui.glyphColors(underButton), (std::vector<UiDriver::Color>{{128, 128, 128}}));
        EXPECT_EQ(gaugeLeft(), gaugeBefore) << "the gauge stays where it stood";
        ui.frames(app, 3);
        EXPECT_TRUE(ui.showsText(step.hint)) << "the hint stays until the next trim";
    }
    EXPECT_FALSE(ui.showsText("Released 1.50 GB")) << "the next trim replaced it";
}

TEST_F(RamTabTest, SwitchingTabsResumesTheGaugeWhereItStood) {
    ui.frames(app, 3);
    ui.clickItem(app, "Overview");
    // Read after the click, because frames drawn while clicking can still move the gauge.
    const float before = app.memoryPanel.smoothedLoad;
    ui.frames(app, 10);
    EXPECT_EQ(app.memoryPanel.smoothedLoad, before) << "only frames that draw the tab move the gauge";
    ui.clickItem(app, "Ram");
    // Exactly one step from the stored value: the gauge neither restarts at 0 nor catches up on
    // the ten frames spent elsewhere.
    EXPECT_FLOAT_EQ(app.memoryPanel.smoothedLoad, smoothLoad(before, 50));
}

TEST_F(RamTabTest, TheWindowAnimatesOnlyWhileTheGaugeGlidesOnItsTab) {
    ui.frame(app);
    EXPECT_TRUE(app.animating()) << "the gauge rises from 0 towards 50";
    ui.clickItem(app, "Overview");
    EXPECT_FALSE(app.animating()) << "the gauge stands still on other tabs";
    ui.clickItem(app, "Ram");
    // At 3 percent of the gap per frame, about 0.005 would still be left after 300 frames, so
    // coming to rest must not depend on the glide alone reaching 50 exactly.
    ui.frames(app, 300);
    EXPECT_TRUE(ui.showsText("50.0%"));
    EXPECT_FALSE(app.animating()) << "at rest";
    status->loadPercent = 51;
    // The new load takes effect only once a frame has queried it.
    ui.frame(app);
    EXPECT_TRUE(app.animating()) << "a new load sets it gliding again";
}

} // namespace
