/*
 * Checks two pure calculations, the size of the first window and the next zoom step, each against
 * a table of inputs and exact results. The size depends on the screen's scale and work area, the
 * step on the current zoom and a direction.
 */
#include "app/interface_scale.h"

#include <gtest/gtest.h>

namespace {

TEST(InterfaceScaleTest, TheFirstWindowIsTheDesignSizeAtTheScreensDensityWhereItFits) {
    struct Case {
        const char* screen;
        float scale;
        int workWidth, workHeight;
        WindowSize expected;
    };
    // At 150 % the design height would be 800 x 1.5 = 1200, more than the 1040 there is, so it
    // shrinks to 980 while the width stays 1800. A scale of zero counts as 1, and an empty work
    // area sets no limit.
    for (const Case& c : {
             Case{"96 dpi, room to spare", 1.0f, 1920, 1040, {1200, 800}},
             Case{"192 dpi, room to spare", 2.0f, 3840, 2120, {2400, 1600}},
             Case{"150 % on 1920 x 1080 with a taskbar", 1.5f, 1920, 1040, {1800, 980}},
             Case{"a small screen at 100 %", 1.0f, 1024, 768, {1008, 728}},
             Case{"a monitor that tells no work area", 1.25f, 0, 0, {1500, 1000}},
             Case{"no content scale", 0.0f, 1920, 1040, {1200, 800}},
         }) {
        EXPECT_EQ(firstWindowSize(c.scale, c.workWidth, c.workHeight), c.expected) << c.screen;
    }
}

TEST(InterfaceScaleTest, ZoomStepsGoUpAndDownThroughTheStepsAndStopAtTheEnds) {
    struct Case {
        float zoom;
        int direction;
        float expected;
    };
    // A direction of 0 goes back to 1.0 from wherever the zoom stands.
    for (const Case& c : {
             Case{1.0f, +1, 1.1f},
             Case{1.1f, -1, 1.0f},
             Case{1.0f, -1, 0.9f},
             Case{0.67f, -1, 0.5f},
             Case{0.5f, -1, 0.5f},
             Case{3.0f, +1, 3.0f},
             Case{2.5f, +1, 3.0f},
             Case{1.3f, +1, 1.5f}, // between steps: to the next one
             Case{1.3f, -1, 1.25f},
             Case{2.5f, 0, 1.0f},
         }) {
        EXPECT_FLOAT_EQ(zoomStep(c.zoom, c.direction), c.expected) << c.zoom << " by " << c.direction;
    }
}

} // namespace
