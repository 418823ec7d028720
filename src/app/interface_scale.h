#pragma once

// How big the interface is drawn: the screen's content scale (its density,
// 1 at 96 dpi) times the user's zoom. Pure; any thread may call them.

struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// The window's first size: 1200 × 800 at the screen's content scale, made
// smaller where that would not fit in the monitor's work area together with
// the frame the window manager draws around it.
WindowSize firstWindowSize(float contentScale, int workAreaWidth, int workAreaHeight);

// The zoom one step in `direction` (+1 larger, -1 smaller) from `zoom`,
// through the steps a browser offers, from 50 % to 300 %; 0 resets to 100 %.
float zoomStep(float zoom, int direction);
