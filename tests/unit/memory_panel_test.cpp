/*
 * Checks the memory panel against made-up memory readings and a fake process list, so that results
 * do not depend on the machine. A reading passes from queryMemory through updateMemoryPanel, which
 * returns whole-gigabyte figures and moves smoothedLoad towards the load; the pure gauge functions
 * are then checked against that same glide. Trimming goes through two replaceable callbacks, and
 * its result is measured across threads: before the trim starts and again in the first update
 * after it ends. That last test depends on its exact order of start, update, join and update.
 */
#include "tools/memory_panel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr std::uint64_t gib = 1ull << 30;

std::string oneDecimal(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", value);
    return text;
}

TEST(MemoryPanelTest, FiguresAreRoundedDownAndUsedIsTheDifferenceOfTheRoundedFigures) {
    struct Case {
        std::uint64_t total, available;
        std::uint64_t totalGb, usedGb, freeGb;
    };
    // The used figure is the rounded total less the rounded free figure, so the three add up on
    // screen. With 16 GiB in all and one byte in use, free rounds down to 15 and used becomes 1,
    // though rounding the used bytes themselves would give 0.
    const Case cases[] = {
        {static_cast<std::uint64_t>(15.9 * gib), static_cast<std::uint64_t>(7.1 * gib), 15, 8, 7},
        {16 * gib - 1, 0, 15, 15, 0},
        {16 * gib, 16 * gib - 1, 16, 1, 15},
        {gib - 1, gib - 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const MemoryFigures figures = memoryFigures({c.total, c.available, 42});
        EXPECT_EQ(figures.totalGb, c.totalGb) << c.total;
        EXPECT_EQ(figures.usedGb, c.usedGb) << c.total;
        EXPECT_EQ(figures.freeGb, c.freeGb) << c.total;
        EXPECT_EQ(figures.loadPercent, 42u);
    }
}

TEST(MemoryPanelTest, GaugeClosesThreePercentOfTheGapPerFrameInSinglePrecision) {
    float smoothed = 0;
    std::vector<std::string> shown;
    for (int frame = 0; frame < 4; ++frame) {
        smoothed = smoothLoad(smoothed, 50);
        shown.push_back(oneDecimal(smoothed));
    }
    // Each step adds 3% of the remaining gap: 0 + 0.03 * 50 = 1.5, then 1.5 + 0.03 * 48.5 = 2.955,
    // which reads 3.0.
    EXPECT_EQ(shown, (std::vector<std::string>{"1.5", "3.0", "4.4", "5.7"}));
    EXPECT_EQ(smoothed, 5.73535919189453125f); // the float sequence; in double it would end on 5.7353597
    for (int frame = 4; frame < 23; ++frame) {
        smoothed = smoothLoad(smoothed, 50);
    }
    // The gap left after n steps is 50 * 0.97^n, about 24.8 at n = 23, so the gauge has just
    // passed 25.
    EXPECT_GE(smoothed, 25); // half the load after 23 frames
    EXPECT_FLOAT_EQ(smoothLoad(80, 0), 77.6f);
}

TEST(MemoryPanelTest, GaugeIsBlueUpToEightyFiveAndRedAbove) {
    const GaugeColor blue{30, 144, 255};
    const GaugeColor red{220, 50, 50};
    EXPECT_EQ(gaugeFillColor(0), blue);
    EXPECT_EQ(gaugeFillColor(85.0f), blue);
    // nextafter gives the smallest float above 85, which pins the limit itself to blue with no
    // value left undecided between the colours.
    EXPECT_EQ(gaugeFillColor(std::nextafter(85.0f, 100.0f)), red);
    EXPECT_EQ(gaugeFillColor(100), red);
    EXPECT_FLOAT_EQ(gaugeFillHeight(0), 0);
    // The fill grows by 1.6 for each percent, up to 160 at full load.
    EXPECT_FLOAT_EQ(gaugeFillHeight(50), 80);
    EXPECT_FLOAT_EQ(gaugeFillHeight(100), 160);
}

// Stands in for the system's process list: listed is what the listing returns, with nullopt as a
// failed listing, and refusing holds the identifiers whose trim reports failure.
struct FakeProcesses {
    std::optional<std::vector<ProcessId>> listed;
    std::vector<ProcessId> refusing = {};
    std::vector<ProcessId> asked = {};
    ProcessServices services() {
        // Both callbacks capture this, so the object must stay alive and in place for as long as
        // the returned services are used.
        return {.listProcesses = [this] { return listed; },
                .trimWorkingSet =
                    [this](ProcessId id) {
                        // Recorded before the answer is worked out, so a refused identifier still
                        // shows up in asked.
                        asked.push_back(id);
                        return std::find(refusing.begin(), refusing.end(), id) == refusing.end();
                    }};
    }
};

TEST(MemoryPanelTest, TrimAsksEveryListedProcessInOrderSkippingZeroAndRefusals) {
    FakeProcesses processes{.listed = std::vector<ProcessId>{0, 4, 1, 9, 7}, .refusing = {1}};
    trimAllWorkingSets(processes.services());
    // 0 is left out without being asked, while 1 is asked and refuses; 9 and 7 after it show that
    // a refusal does not end the round.
    EXPECT_EQ(processes.asked, (std::vector<ProcessId>{4, 1, 9, 7}));
}

TEST(MemoryPanelTest, TrimVisitsOnlyTheFirst1024Identifiers) {
    std::vector<ProcessId> ids;
    // Counting from 1 keeps the skipped identifier 0 out of the list, so the 1024th entry is also
    // the number 1024.
    for (ProcessId id = 1; id <= 1500; ++id) {
        ids.push_back(id);
    }
    FakeProcesses processes{.listed = ids};
    trimAllWorkingSets(processes.services());
    ASSERT_EQ(processes.asked.size(), 1024u);
    EXPECT_EQ(processes.asked.back(), 1024u);
}

TEST(MemoryPanelTest, TrimDoesNothingWhenTheProcessesCannotBeListed) {
    FakeProcesses processes{.listed = std::nullopt};
    trimAllWorkingSets(processes.services());
    EXPECT_TRUE(processes.asked.empty());
}

TEST(MemoryPanelTest, UpdateShowsTheFiguresAndMovesTheGauge) {
    MemoryPanel panel;
    panel.queryMemory = [] {
        return MemoryStatusQuery{.status = MemoryStatus{16 * gib, 4 * gib, 75}, .errorNumber = 0};
    };
    testing::internal::CaptureStdout();
    const MemoryFigures figures = updateMemoryPanel(panel);
    // A query that succeeds prints nothing; the error line belongs to failures alone.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(figures.totalGb, 16u);
    EXPECT_EQ(figures.usedGb, 12u);
    EXPECT_EQ(figures.freeGb, 4u);
    EXPECT_EQ(figures.loadPercent, 75u);
    // The gauge starts at 0, so one step towards 75 gives 0.03 * 75 = 2.25.
    EXPECT_FLOAT_EQ(panel.smoothedLoad, 2.25f);
}

TEST(MemoryPanelTest, FailedQueryPrintsTheErrorNumberShowsZerosAndLetsTheGaugeSink) {
    MemoryPanel panel;
    // Starts the gauge above zero so that its fall towards the zero load of a failed query can be
    // seen.
    panel.smoothedLoad = 50;
    panel.queryMemory = [] { return MemoryStatusQuery{.status = std::nullopt, .errorNumber = 13}; };
    testing::internal::CaptureStdout();
    const MemoryFigures first = updateMemoryPanel(panel);
    updateMemoryPanel(panel);
    // The query runs anew in each update, and each failure prints its own line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "non ram info 13\nnon ram info 13\n");
    EXPECT_EQ(first.totalGb, 0u);
    EXPECT_EQ(first.usedGb, 0u);
    EXPECT_EQ(first.freeGb, 0u);
    EXPECT_EQ(first.loadPercent, 0u);
    EXPECT_FLOAT_EQ(panel.smoothedLoad, 50 * 0.97f * 0.97f);
}

TEST(MemoryPanelTest, TheGaugeIsSettledOnceNothingThatShowsCanChange) {
    struct Case {
        float smoothed;
        std::uint32_t load;
        bool settled;
    };
    // Settled means the figure with one decimal already reads the load: 49.96 prints as 50.0, but
    // 49.94 prints as 49.9.
    const Case cases[] = {
        {0, 0, true},        {50, 50, true},      {49.96f, 50, true}, {50.04f, 50, true},
        {49.94f, 50, false}, {50.06f, 50, false}, {0, 50, false},     {100, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gaugeSettled(c.smoothed, c.load), c.settled) << c.smoothed << " towards " << c.load;
        if (c.settled) {
            EXPECT_EQ(oneDecimal(c.smoothed), oneDecimal(static_cast<float>(c.load)))
                << "the figure reads the load";
            // At 1.6 per percent, a gap of 0.04 leaves the fill 0.064 short, too little to see.
            EXPECT_LT(std::abs(gaugeFillHeight(c.smoothed) - gaugeFillHeight(static_cast<float>(c.load))),
                      0.1f);
        }
    }
}

TEST(MemoryPanelTest, TheGaugeComesToRestAfterAFewHundredFrames) {
    MemoryPanel panel;
    panel.queryMemory = [] { return MemoryStatusQuery{.status = MemoryStatus{16 * gib, 8 * gib, 50}}; };
    int frames = 0;
    do {
        updateMemoryPanel(panel);
        // The loop tests after the update because it is the update that sets loadPercent. The cap
        // of 10000 ends the test if the gauge never settles.
        ++frames;
    } while (!gaugeSettled(panel.smoothedLoad, panel.loadPercent) && frames < 10000);
    EXPECT_EQ(panel.loadPercent, 50u);
    // From 0 to 50 the gap must shrink to about 0.05, a thousandth of its start, and 0.97^n gets
    // there near n = 227.
    EXPECT_GT(frames, 200);
    EXPECT_LT(frames, 300);
}

TEST(MemoryPanelTest, AFrameTakesOneStepPerSixtiethOfASecondWhileTheGaugeGlides) {
    struct Case {
        bool glidingBefore;
        float seconds;
        int steps;
    };
    // Elapsed time times 60 gives the steps, held between 1 and 60: 0.1 s gives 6, while 10 s
    // stops at 60 and zero or negative time still gives 1. If the gauge was at rest before, the
    // time spent idle does not count and one step is taken.
    const Case cases[] = {
        {true, 1.0f / 60, 1}, {true, 0.1f, 6}, {true, 0.001f, 1}, {true, 0, 1},     {true, 10, 60},
        {false, 0.1f, 1},     {false, 10, 1},  {true, -1, 1},     {true, 0.05f, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(glideSteps(c.glidingBefore, c.seconds), c.steps)
            << "gliding before " << c.glidingBefore << ", " << c.seconds << " s";
    }
}

TEST(MemoryPanelTest, UpdateTakesTheStepsItIsGiven) {
    MemoryPanel panel;
    panel.queryMemory = [] { return MemoryStatusQuery{.status = MemoryStatus{16 * gib, 8 * gib, 50}}; };
    updateMemoryPanel(panel, 3);
    // Three steps in one update must land where three single steps would, so a slow frame rate
    // does not slow the glide.
    EXPECT_FLOAT_EQ(panel.smoothedLoad, smoothLoad(smoothLoad(smoothLoad(0, 50), 50), 50));
}

// Every step of a glide, drawn or not: the gauge is drawn again exactly when
// what it shows has changed since the last frame drawn, and not otherwise.
TEST(MemoryPanelTest, TheGlideIsDrawnOnlyWhenTheGaugeChanges) {
    struct Case {
        float from;
        std::uint32_t load;
    };
    for (const Case& c : {Case{50, 51}, Case{51, 50}, Case{0, 50}, Case{85.3f, 86}, Case{20, 19}}) {
        float drawn = c.from;
        float smoothed = c.from;
        int frames = 0;
        int steps = 0;
        while (!gaugeSettled(smoothed, c.load) && steps < 10000) {
            // The wait is counted from the value last drawn, which equals smoothed here because
            // both were brought level at the end of the previous round.
            const int wait = stepsUntilGaugeChanges(drawn, c.load);
            ASSERT_GT(wait, 0) << c.from << " towards " << c.load;
            for (int i = 0; i < wait; ++i) {
                smoothed = smoothLoad(smoothed, c.load);
                ++steps;
                // The last step of a wait is the one that may change the picture; the steps before
                // it must leave the figure alone and move the fill by less than 0.5.
                if (i + 1 < wait) {
                    EXPECT_EQ(oneDecimal(smoothed), oneDecimal(drawn)) << "a change went undrawn";
                    EXPECT_LT(std::abs(gaugeFillHeight(smoothed) - gaugeFillHeight(drawn)), 0.5f);
                }
            }
            drawn = smoothed;
            ++frames;
        }
        EXPECT_TRUE(gaugeSettled(drawn, c.load)) << "the last frame drawn shows the gauge at rest";
        // Zero means that there is nothing left to draw, so a caller can stop asking for frames.
        EXPECT_EQ(stepsUntilGaugeChanges(drawn, c.load), 0);
        EXPECT_EQ(untilGaugeChanges(drawn, c.load), std::chrono::nanoseconds(0));
        if (std::abs(c.from - static_cast<float>(c.load)) <= 1) {
            // A glide of one point takes about a hundred steps but passes only some ten different
            // figures, so most steps need no frame.
            EXPECT_LE(frames, 15) << c.from << " towards " << c.load << ": one point moves in a few frames";
            EXPECT_LT(frames, steps / 2) << c.from << " towards " << c.load;
        } else {
            // A long glide changes the figure at every step at first, and
            // less and less often as it nears the load.
            EXPECT_LT(frames, steps) << c.from << " towards " << c.load;
        }
    }
}

TEST(MemoryPanelTest, AGlidingGaugeIsDrawnAtMostThirtyTimesASecond) {
    using namespace std::chrono_literals;
    // The first step from 0 towards 100 already changes the figure to 3.0, and one step lasts
    // about 16.7 ms, so the wait is stretched to two.
    EXPECT_GE(untilGaugeChanges(0, 100), 33ms) << "every step changes the figure";
    // From 50 towards 51 the gauge reads 50.0 after one step (50.03) and 50.1 after two (50.0591),
    // and the wait must cover those steps in full.
    EXPECT_GE(untilGaugeChanges(50, 51), std::chrono::nanoseconds(1s) / 60 * stepsUntilGaugeChanges(50, 51));
}

TEST(MemoryPanelTest, TheReleaseIsTheGrowthOfAvailableMemoryAndNeverNegative) {
    struct Case {
        std::optional<std::uint64_t> before, after;
        const char* text;
    };
    // A missing reading on either side gives the text for an unmeasured release, whereas 0 is a
    // valid reading. A drop from 4 GiB to 3 GiB counts as no release, since the unsigned
    // subtraction would otherwise wrap to a huge number.
    const Case cases[] = {
        {static_cast<std::uint64_t>(7.1 * gib), static_cast<std::uint64_t>(8.6 * gib),
         "Released 1.50 GB of memory."},
        {4 * gib, 4 * gib + 1, "Released 1 B of memory."},
        {4 * gib, 4 * gib, "No memory was released."},
        {4 * gib, 3 * gib, "No memory was released."},
        {0, 0, "No memory was released."},
        {std::nullopt, 4 * gib, "The memory released could not be measured."},
        {4 * gib, std::nullopt, "The memory released could not be measured."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(releasedMemoryText({.availableBefore = c.before, .availableAfter = c.after}), c.text)
            << c.before.value_or(0) << " to " << c.after.value_or(0);
    }
}

TEST(MemoryPanelTest, TheReleaseIsMeasuredAtTheStartAndInTheFirstUpdateAfterTheTrimEnds) {
    MemoryPanel panel;
    std::uint64_t available = 3 * gib;
    // Captured by reference, so each assignment to available below changes what the next query
    // reports.
    panel.queryMemory = [&available] {
        return MemoryStatusQuery{.status = MemoryStatus{16 * gib, available, 50}, .errorNumber = 0};
    };
    std::promise<void> release;
    // A shared_future can be copied, and so can the callback that holds it; a plain future would
    // make the callback move-only.
    std::shared_future<void> released = release.get_future().share();
    panel.processes = {.listProcesses = [] { return std::vector<ProcessId>{7}; },
                       .trimWorkingSet =
                           [released](ProcessId) {
                               // Holds the trim open until the test releases it, so the update in
                               // between is certain to meet a trim still running.
                               released.wait();
                               return true;
                           }};
    // An old result is put in place first, otherwise its clearing at the start could not be
    // noticed.
    panel.lastRelease = TrimRelease{.availableBefore = 1, .availableAfter = 2};
    startWorkingSetTrim(panel);
    EXPECT_FALSE(panel.lastRelease.has_value()) << "the last trim's figure goes when the next starts";

    // Differs from both the reading at the start and the one at the end, so a measurement taken
    // too early would show as 5 GiB.
    available = 5 * gib;
    updateMemoryPanel(panel);
    EXPECT_FALSE(panel.lastRelease.has_value()) << "the trim still runs";
    release.set_value();
    // Joining makes sure that the trim has ended before the next update; after set_value alone the
    // thread might still be running.
    panel.trimmer.join();
    available = 4 * gib;
    updateMemoryPanel(panel);
    ASSERT_TRUE(panel.lastRelease.has_value());
    EXPECT_EQ(panel.lastRelease->availableBefore, 3 * gib);
    EXPECT_EQ(panel.lastRelease->availableAfter, 4 * gib);
    // With the pending measurement gone, later updates have nothing to complete, and the 9 GiB
    // reading below leaves the result as it is.
    EXPECT_FALSE(panel.pendingRelease.has_value());

    available = 9 * gib;
    updateMemoryPanel(panel);
    EXPECT_EQ(panel.lastRelease->availableAfter, 4 * gib) << "measured once";
}

} // namespace
