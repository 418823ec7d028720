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
    // A scan runs: its counters move with every file, and its worker
    // announces its progress only now and then.
    bool scanning = false;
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
// While a scan runs the window is drawn at least this often, should its
// worker be slow to announce progress.
inline constexpr std::chrono::milliseconds scanFrameInterval{100};

// How long the loop may wait for events before the next frame: zero to draw
// it at once. Nothing moving on screen, it waits until the drive figures are
// due, or a whole refresh interval when they are overdue, so a failing drive
// is asked every two seconds rather than in every frame.
std::chrono::nanoseconds frameWait(const FrameActivity& activity);
