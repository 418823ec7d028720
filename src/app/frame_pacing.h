#pragma once

#include <chrono>

// What the frame loop knows after a frame, to decide whether it may wait for
// events before the next one instead of drawing again at once.
struct FrameActivity {
    // Dear ImGui holds input it has not taken in yet (it takes a quick press
    // and release over two frames), or a mouse button is held down.
    bool inputPending = false;
    // Since input last reached Dear ImGui.
    std::chrono::nanoseconds sinceInput{0};
    // Frames drawn since the window's size changed or background work (a
    // scan, a cleaning job, a trim) started or ended, the one just drawn
    // included; the loop's start counts as such a change.
    int framesSinceChange = 0;
    // Something on screen moves by itself: the Ram gauge gliding, or one of
    // Dear ImGui's own transitions (a modal's dimming, a window sizing itself).
    bool animating = false;
    // While animating, until the animation next changes the screen: zero
    // (draw at once) for one whose every frame differs, such as Dear ImGui's.
    std::chrono::nanoseconds untilAnimationChanges{0};
    // A scan runs: its counters move with every file, and its worker
    // announces its progress only now and then.
    bool scanning = false;
    // How long the last frame took to draw and show, from the start of its
    // loop to the end of its buffer swap.
    std::chrono::nanoseconds lastFrameTook{0};
    // Until the drive figures are due again; zero or less when they are
    // overdue, which means the last query failed.
    std::chrono::nanoseconds untilRefresh{0};
};

// What else input may set going in Dear ImGui (a hovered item lighting up, a
// popup opening) plays out within this time.
inline constexpr std::chrono::milliseconds inputSettleTime{250};
// A layout that depends on the previous frame's sizes (a scroll bar that new
// results need, a window that was resized) settles within this many frames.
inline constexpr int settleFrames = 3;
// While a scan runs the window shows its progress this often, whether or not
// its worker has announced any: a frame costs the walk the CPU it takes, and
// counters read a few times a second are as good as read in every frame.
inline constexpr std::chrono::milliseconds scanFrameInterval{250};
// A frame that takes long to draw (a map of thousands of rectangles under
// software OpenGL takes tens of milliseconds of both cores) is followed by a
// wait of this many times as long, up to the longest interval, so that the
// frames of a running scan take no more than a small share of the machine,
// however slow its drawing.
inline constexpr int scanFrameSpacing = 10;
inline constexpr std::chrono::milliseconds longestScanFrameInterval{1000};

// How long the loop may wait for events before the next frame: zero to draw
// it at once. Nothing moving on screen, it waits until the drive figures are
// due, or a whole refresh interval when they are overdue, so a failing drive
// is asked every two seconds rather than in every frame.
std::chrono::nanoseconds frameWait(const FrameActivity& activity);

// What woke the loop before its wait was over.
struct Wake {
    // Input reached Dear ImGui, the window was resized or asked to close.
    bool input = false;
    // Background work (a scan, a cleaning job, a trim) started or ended.
    bool workChanged = false;
    // A scan was running when the wait began.
    bool scanning = false;
    // Nothing woke it: the wait ran its course.
    bool timedOut = false;
};

// Whether the loop draws at once on this wake or waits out the rest of its
// wait: input and a change of work are shown at once, and so is any other
// news (a cleaning job's step, the folder chooser's answer), except a running
// scan's, which is only its counters and waits for the next scan frame. A
// wait that ran its course is no news: what it waited for decides.
bool wakeDrawsAtOnce(const Wake& wake);
