/*
 * Works out the first window's size and the next zoom factor from numbers alone, without asking
 * the window system. Width and height are fitted separately, so a cramped monitor can change the
 * window's proportions.
 */
#include "app/interface_scale.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr float designWidth = 1200;
constexpr float designHeight = 800;
// Room for a title bar and borders, at 100 %.
constexpr float frameWidth = 16;
constexpr float frameHeight = 40;

constexpr std::array<float, 13> zoomSteps{0.5f,  0.67f, 0.75f, 0.8f, 0.9f, 1.0f, 1.1f,
                                          1.25f, 1.5f,  1.75f, 2.0f, 2.5f, 3.0f};

// The floor of 1 keeps the size positive when the frame is larger than the work area. At scale
// 1.5, 1800 wanted in 1600 less a frame of 24 gives 1576.
int fitting(float wanted, int workArea, float frame) {
    const float room = std::max(1.0f, static_cast<float>(workArea) - frame);
    return static_cast<int>(std::lround(std::min(wanted, room)));
}

} // namespace

WindowSize firstWindowSize(float contentScale, int workAreaWidth, int workAreaHeight) {
    const float scale = contentScale > 0 ? contentScale : 1.0f;
    // A monitor that tells no work area leaves the size as wanted.
    const int width = workAreaWidth > 0 ? fitting(designWidth * scale, workAreaWidth, frameWidth * scale)
                                        : static_cast<int>(std::lround(designWidth * scale));
    const int height = workAreaHeight > 0 ? fitting(designHeight * scale, workAreaHeight, frameHeight * scale)
                                          : static_cast<int>(std::lround(designHeight * scale));
    return {width, height};
}

float zoomStep(float zoom, int direction) {
    if (direction == 0) {
        return 1.0f;
    }
    if (direction > 0) {
        // The tolerance steps past the zoom in force despite float rounding: 1.0 searches from
        // 1.001 and finds 1.1.
        const auto larger = std::upper_bound(zoomSteps.begin(), zoomSteps.end(), zoom + 0.001f);
        return larger != zoomSteps.end() ? *larger : zoomSteps.back();
    }
    // From 1.0 the search finds 1.0 itself, so the step before it, 0.9, is the answer.
    const auto notSmaller = std::lower_bound(zoomSteps.begin(), zoomSteps.end(), zoom - 0.001f);
    return notSmaller != zoomSteps.begin() ? *(notSmaller - 1) : zoomSteps.front();
}
