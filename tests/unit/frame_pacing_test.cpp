/*
 * Checks how long the drawing loop may sleep before its next frame. The frameWait tests start from
 * a record of a window at rest, change a few fields and compare the wait that comes back, where
 * zero means draw now. Separate tests cover the two neighbours of that decision: wakeDrawsAtOnce,
 * which judges why a sleep ended, and timeUntilRefresh, which works out from a DriveStatus the
 * time that frameWait takes as untilRefresh. Times are passed in as values, so nothing here sleeps
 * or depends on the speed of the machine.
 */
#include "app/drive_status.h"
#include "app/frame_pacing.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// A window at rest: no input for a second, its layout settled, nothing
// moving, no work, the drive figures due in 1.5 s.
FrameActivity atRest() {
    FrameActivity activity;
    activity.sinceInput = 1s;
    // Must be no less than settleFrames, or the window would still count as settling and the tests
    // that expect a wait would get zero.
    activity.framesSinceChange = 10;
    activity.untilRefresh = 1500ms;
    return activity;
}

TEST(FramePacingTest, AWindowAtRestWaitsUntilTheDriveFiguresAreDue) {
    EXPECT_EQ(frameWait(atRest()), nanoseconds(1500ms));
}

TEST(FramePacingTest, AnythingThatCanStillChangeTheScreenDrawsTheNextFrameAtOnce) {
    struct Case {
        const char* what;
        void (*apply)(FrameActivity&);
    };
    // Each case spoils the rest in one way, and one reason is enough for a wait of zero. The two
    // gliding cases leave untilAnimationChanges at its default, which asks for a frame now.
    const Case cases[] = {
        {"input queued or a button held", [](FrameActivity& a) { a.inputPending = true; }},
        {"input just now", [](FrameActivity& a) { a.sinceInput = 0ms; }},
        {"input within the settle time", [](FrameActivity& a) { a.sinceInput = inputSettleTime - 1ms; }},
        {"the first frame after a change", [](FrameActivity& a) { a.framesSinceChange = 1; }},
        {"the last frame of the settling", [](FrameActivity& a) { a.framesSinceChange = settleFrames - 1; }},
        {"the gauge gliding", [](FrameActivity& a) { a.animating = true; }},
        {"the gauge gliding while a scan runs",
         [](FrameActivity& a) {
             a.animating = true;
             // The gauge must win here: a scan alone would put the frame off by scanFrameInterval.
             a.scanning = true;
         }},
    };
    for (const Case& c : cases) {
        FrameActivity activity = atRest();
        c.apply(activity);
        EXPECT_EQ(frameWait(activity), nanoseconds(0)) << c.what;
    }
}

TEST(FramePacingTest, OnceSettledTheLoopWaits) {
    FrameActivity activity = atRest();
    // Both limits belong to the settled side: exactly inputSettleTime and exactly settleFrames
    // already wait, while 1 ms or one frame less, as tested above, draws at once.
    activity.sinceInput = inputSettleTime;
    activity.framesSinceChange = settleFrames;
    EXPECT_GT(frameWait(activity), nanoseconds(0));
}

TEST(FramePacingTest, AGlidingGaugeIsDrawnWhenItNextChangesUnlessSomethingComesFirst) {
    FrameActivity activity = atRest();
    activity.animating = true;
    activity.untilAnimationChanges = 100ms;
    EXPECT_EQ(frameWait(activity), nanoseconds(100ms));
    // The shortest wait wins: 40 ms until the refresh against 100 ms until the gauge changes.
    activity.untilRefresh = 40ms;
    EXPECT_EQ(frameWait(activity), nanoseconds(40ms)) << "the refresh comes first";
    activity.untilRefresh = 1500ms;
    activity.sinceInput = 0ms;
    EXPECT_EQ(frameWait(activity), nanoseconds(0)) << "input is answered at once";
}

TEST(FramePacingTest, OnlyInputAChangeOfWorkOrNewsOtherThanAScansWakesTheLoopToDraw) {
    struct Case {
        Wake wake;
        bool drawsAtOnce;
    };
    // With neither input nor changed work, a wake draws only if no scan runs and the sleep did not
    // time out. A timeout cancels that last reason alone; input or changed work still draws.
    const Case cases[] = {
        {{.input = false, .workChanged = false, .scanning = true}, false},
        {{.input = true, .workChanged = false, .scanning = true}, true},
        {{.input = false, .workChanged = true, .scanning = true}, true},
        {{.input = false, .workChanged = false, .scanning = false}, true},
        {{.input = true, .workChanged = true, .scanning = false}, true},
        {{.input = false, .workChanged = false, .scanning = false, .timedOut = true}, false},
        {{.input = true, .workChanged = false, .scanning = false, .timedOut = true}, true},
        {{.input = false, .workChanged = true, .scanning = true, .timedOut = true}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wakeDrawsAtOnce(c.wake), c.drawsAtOnce)
            << "input " << c.wake.input << ", work changed " << c.wake.workChanged << ", scanning "
            << c.wake.scanning << ", timed out " << c.wake.timedOut;
    }
}

TEST(FramePacingTest, ARunningScanIsDrawnAFewTimesASecondAndNoMore) {
    EXPECT_GE(scanFrameInterval, 200ms) << "a frame costs the walk the CPU it takes";
    EXPECT_LE(scanFrameInterval, 500ms) << "the counters still move on screen";
}

TEST(FramePacingTest, ARunningScanIsDrawnEveryScanFrameInterval) {
    FrameActivity activity = atRest();
    activity.scanning = true;
    EXPECT_EQ(frameWait(activity), nanoseconds(scanFrameInterval));
    activity.untilRefresh = 40ms;
    EXPECT_EQ(frameWait(activity), nanoseconds(40ms)) << "the refresh comes first";
}

// Under software OpenGL a frame of the map takes tens of milliseconds of
// both cores, which a running scan would otherwise lose four times a second.
TEST(FramePacingTest, ARunningScansFramesAreSpacedTenTimesWhatTheLastOneTookUpToASecond) {
    struct Case {
        nanoseconds took, wait;
    };
    // The wait is ten times the last frame, held between scanFrameInterval and one second: 40 ms
    // gives 400 ms, while 3 s would give 30 s and is cut to 1000 ms. The refresh at 1500 ms lies
    // beyond them all and so never shortens the wait.
    for (const Case& c : {Case{0ms, scanFrameInterval}, Case{25ms, 250ms}, Case{40ms, 400ms},
                          Case{100ms, 1000ms}, Case{3s, 1000ms}}) {
        FrameActivity activity = atRest();
        activity.scanning = true;
        activity.lastFrameTook = c.took;
        EXPECT_EQ(frameWait(activity), c.wait) << c.took.count() << " ns";
    }
    FrameActivity idle = atRest();
    idle.lastFrameTook = 3s;
    idle.untilRefresh = 1500ms;
    EXPECT_EQ(frameWait(idle), nanoseconds(1500ms)) << "only a scan's frames are spaced by what they take";
}

TEST(FramePacingTest, OverdueFiguresWaitAWholeIntervalInsteadOfSpinning) {
    // Zero counts as overdue too. If such a value were returned as it is, the loop would not sleep
    // at all for as long as the query kept failing.
    for (const nanoseconds overdue : {nanoseconds(0), nanoseconds(-1), nanoseconds(-5s)}) {
        FrameActivity activity = atRest();
        activity.untilRefresh = overdue;
        EXPECT_EQ(frameWait(activity), driveStatusRefreshInterval) << overdue.count();
    }
}

TEST(FramePacingTest, TheFiguresAreDueTwoSecondsAfterTheLastSuccessfulQuery) {
    const auto start = std::chrono::steady_clock::now();
    DriveStatus status;
    status.lastQuery = start;
    // The queried flag decides, not the time stamp: lastQuery is already set here, yet the figures
    // are due.
    EXPECT_EQ(timeUntilRefresh(status, start), nanoseconds(0)) << "never queried: due at once";
    status.queried = true;
    EXPECT_EQ(timeUntilRefresh(status, start), driveStatusRefreshInterval);
    EXPECT_EQ(timeUntilRefresh(status, start + 1500ms), nanoseconds(500ms));
    // The result is not cut off at zero: 2 s less 3 s gives -1 s, which frameWait then turns into
    // a whole interval.
    EXPECT_EQ(timeUntilRefresh(status, start + 3s), nanoseconds(-1s));
}

} // namespace
