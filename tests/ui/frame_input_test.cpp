#include "app/imgui_internals.h"
#include "ui_driver.h"

#include <cfloat>
#include <functional>
#include <gtest/gtest.h>
#include <string_view>

namespace {

// What the frame loop keeps drawing for: queued input that may set something
// going. The window's own appearance (focus, and the pointer's first
// position when the window opens under it) must not count, or every start
// draws without a pause for the time input takes to play out.
struct QueuedInputCase {
    const char* what;
    bool pointerKnown; // a frame has already seen the pointer in the window
    std::function<void(ImGuiIO&)> queue;
    bool playsOut;
};

TEST(FrameInputTest, OnlyInputThatMaySetSomethingGoingCounts) {
    const QueuedInputCase cases[] = {
        {"the window appearing under the pointer", false,
         [](ImGuiIO& io) {
             io.AddFocusEvent(true);
             io.AddMousePosEvent(300, 200);
             io.AddMousePosEvent(300, 200);
         },
         false},
        {"the window losing focus", true, [](ImGuiIO& io) { io.AddFocusEvent(false); }, false},
        {"the pointer moving over the window", true, [](ImGuiIO& io) { io.AddMousePosEvent(310, 205); },
         true},
        {"the pointer leaving the window", true, [](ImGuiIO& io) { io.AddMousePosEvent(-FLT_MAX, -FLT_MAX); },
         true},
        {"a click before the pointer was seen", false,
         [](ImGuiIO& io) {
             io.AddMousePosEvent(300, 200);
             io.AddMouseButtonEvent(ImGuiMouseButton_Left, true);
         },
         true},
        {"a key with the focus", false,
         [](ImGuiIO& io) {
             io.AddFocusEvent(true);
             io.AddKeyEvent(ImGuiKey_DownArrow, true);
         },
         true},
        {"the wheel", true, [](ImGuiIO& io) { io.AddMouseWheelEvent(0, -1); }, true},
        {"nothing", true, [](ImGuiIO&) {}, false},
    };
    for (const QueuedInputCase& c : cases) {
        SCOPED_TRACE(c.what);
        UiDriver ui;
        if (c.pointerKnown) {
            ui.moveMouse(ImVec2(300, 200));
        }
        ui.frame([] { ImGui::Button("Scan"); });
        ASSERT_EQ(ImGui::IsMousePosValid(), c.pointerKnown);
        ASSERT_FALSE(inputQueued());

        c.queue(ImGui::GetIO());

        EXPECT_EQ(inputThatPlaysOutQueued(), c.playsOut);
        // Whatever it sets going, the loop still draws the frame that takes it in.
        EXPECT_EQ(inputQueued(), c.what != std::string_view("nothing"));
    }
}

} // namespace
