/*
 * Weighs what one frame left behind to decide how long the loop may sleep, and what ended a sleep
 * to decide whether to draw. Both functions work from their argument and keep no state.
 */
#include "app/frame_pacing.h"

#include "app/drive_status.h"

#include <algorithm>

std::chrono::nanoseconds frameWait(const FrameActivity& activity) {
    if (activity.inputPending || activity.sinceInput < inputSettleTime ||
        activity.framesSinceChange < settleFrames ||
        (activity.animating && activity.untilAnimationChanges <= std::chrono::nanoseconds{0})) {
        return std::chrono::nanoseconds{0};
    }
    std::chrono::nanoseconds wait = activity.untilRefresh > std::chrono::nanoseconds{0}
                                        ? activity.untilRefresh
                                        : driveStatusRefreshInterval;
    if (activity.scanning) {
        // A 40 ms frame asks for 400 ms; a 5 ms one asks for 50 and gets the floor of 250, and a
        // 150 ms one is held to 1000.
        const std::chrono::nanoseconds spaced = std::clamp<std::chrono::nanoseconds>(
            scanFrameSpacing * activity.lastFrameTook, scanFrameInterval, longestScanFrameInterval);
        wait = std::min(wait, spaced);
    }
    if (activity.animating) {
        wait = std::min(wait, activity.untilAnimationChanges);
    }
    return wait;
}

bool wakeDrawsAtOnce(const Wake& wake) {
    return wake.input || wake.workChanged || (!wake.scanning && !wake.timedOut);
}
