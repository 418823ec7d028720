/*
 * Turns memory readings into the figures and the gliding gauge of the Ram tab, and trims working
 * sets on a separate thread. updateMemoryPanel reads the memory, completes the release of a trim
 * that has ended and moves the gauge. The forecast of the gauge's next visible change runs the
 * same smoothLoad ahead, so it matches what will be drawn. The trim's thread reports its end
 * through an atomic flag shared with the panel.
 */
#include "tools/memory_panel.h"

#include "common/format_size.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

// The shift drops the fraction: 15.9 GB in total with 7.2 free reads as 15, 7 and 8 used, although
// 8.7 are in use.
MemoryFigures memoryFigures(const MemoryStatus& status) {
    MemoryFigures figures;
    figures.totalGb = status.totalBytes >> 30;
    figures.freeGb = status.availableBytes >> 30;
    figures.usedGb = figures.totalGb - figures.freeGb;
    figures.loadPercent = status.loadPercent;
    return figures;
}

// From 0 towards 50 the first step gives 1.5 and the second 2.955. The steps keep shrinking, which
// is why gaugeSettled accepts a small distance instead of waiting for equality.
float smoothLoad(float smoothedLoad, std::uint32_t loadPercent) {
    return smoothedLoad + (static_cast<float>(loadPercent) - smoothedLoad) * 0.03f;
}

float gaugeFillHeight(float smoothedLoad) {
    return smoothedLoad / 100 * gaugeHeight;
}

GaugeColor gaugeFillColor(float smoothedLoad) {
    return smoothedLoad > 85 ? GaugeColor{220, 50, 50} : GaugeColor{30, 144, 255};
}

bool gaugeSettled(float smoothedLoad, std::uint32_t loadPercent) {
    // Within 0.05 the figure, printed with one decimal, reads the load, and
    // the fill (1.6 pixels per percent) is less than 0.08 pixels from it.
    return std::abs(static_cast<float>(loadPercent) - smoothedLoad) < 0.05f;
}

int glideSteps(bool glidingBefore, float secondsSinceLastFrame) {
    // Written as a negated comparison so that a time that is not a number also ends here and never
    // reaches the cast to int.
    if (!glidingBefore || !(secondsSinceLastFrame > 0)) {
        return 1;
    }
    constexpr float stepsPerSecond = 60;
    constexpr float mostSteps = stepsPerSecond;
    // 0.05 seconds give 3 steps, 0.004 round to 0 and are raised to 1, and a pause of 5 seconds
    // gives 60 instead of 300.
    return static_cast<int>(std::clamp(std::round(secondsSinceLastFrame * stepsPerSecond), 1.0f, mostSteps));
}

namespace {

// The gauge's figure as the tab prints it.
std::string gaugeFigure(float smoothedLoad) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(smoothedLoad));
    return text;
}

} // namespace

// Plays the glide forward without touching the panel. From 49 towards 50 the first step reaches
// 49.03, still printed as 49.0, and the second 49.0591, printed as 49.1, so the answer is 2.
int stepsUntilGaugeChanges(float smoothedLoad, std::uint32_t loadPercent) {
    const std::string figure = gaugeFigure(smoothedLoad);
    const float fill = gaugeFillHeight(smoothedLoad);
    float next = smoothedLoad;
    int steps = 0;
    // A glide settles within a few hundred steps from anywhere; the bound only
    // keeps a value that never settles (not a number) from looping for ever.
    constexpr int mostSteps = 1000;
    while (!gaugeSettled(next, loadPercent) && steps < mostSteps) {
        next = smoothLoad(next, loadPercent);
        ++steps;
        // Compared with the fill at the start, not with the step before, so that moves too small
        // to see add up.
        if (std::abs(gaugeFillHeight(next) - fill) >= 0.5f || gaugeFigure(next) != figure ||
            gaugeSettled(next, loadPercent)) {
            return steps;
        }
    }
    return steps;
}

std::chrono::nanoseconds untilGaugeChanges(float smoothedLoad, std::uint32_t loadPercent) {
    const int steps = stepsUntilGaugeChanges(smoothedLoad, loadPercent);
    // Has to come before the minimum below, which would turn a settled gauge's 0 into a wait of
    // two steps.
    if (steps == 0) {
        return std::chrono::nanoseconds{0};
    }
    constexpr std::chrono::nanoseconds step = std::chrono::nanoseconds(std::chrono::seconds(1)) / 60;
    return step * std::max(steps, 2);
}

std::string releasedMemoryText(const TrimRelease& release) {
    if (!release.availableBefore || !release.availableAfter) {
        return "The memory released could not be measured.";
    }
    // Also keeps the unsigned subtraction below from wrapping around when less memory is available
    // than before.
    if (*release.availableAfter <= *release.availableBefore) {
        return "No memory was released.";
    }
    return "Released " + formatSize(*release.availableAfter - *release.availableBefore) + " of memory.";
}

namespace {

std::optional<std::uint64_t> availableBytes(const MemoryStatusQuery& query) {
    return query.status ? std::optional(query.status->availableBytes) : std::nullopt;
}

} // namespace

void trimAllWorkingSets(const ProcessServices& processes, std::stop_token stop) {
    const auto ids = processes.listProcesses();
    if (!ids) {
        return;
    }
    const std::size_t count = std::min(ids->size(), maxTrimmedProcesses);
    for (std::size_t i = 0; i < count && !stop.stop_requested(); ++i) {
        if ((*ids)[i] != 0) {
            processes.trimWorkingSet((*ids)[i]);
        }
    }
}

void startWorkingSetTrim(MemoryPanel& panel) {
    if (trimRunning(panel)) {
        return;
    }
    panel.lastRelease.reset();
    // Read before the thread starts; later, part of what the trim releases could already be in the
    // figure.
    panel.pendingRelease =
        TrimRelease{.availableBefore = availableBytes(panel.queryMemory()), .availableAfter = {}};
    // Set before the thread exists, so trimRunning holds as soon as this function returns and a
    // second call is turned away.
    panel.trimming = std::make_shared<std::atomic<bool>>(true);
    // The last trim's thread has cleared its flag already; assigning joins it.
    panel.trimmer = std::jthread([processes = panel.processes, hasNews = panel.hasNews,
                                  trimming = panel.trimming](std::stop_token stop) {
        trimAllWorkingSets(processes, stop);
        // Cleared before the callback, so a window woken by it finds the trim over and can
        // complete the release.
        trimming->store(false);
        if (hasNews) {
            hasNews();
        }
    });
}

MemoryFigures updateMemoryPanel(MemoryPanel& panel, int steps) {
    const MemoryStatusQuery query = panel.queryMemory();
    MemoryFigures figures;
    if (query.status) {
        figures = memoryFigures(*query.status);
    } else {
        std::printf("non ram info %lu\n", query.errorNumber);
        std::fflush(stdout);
    }
    // Measured by the UI thread, so the query needs no lock; a trim that
    // ends while another tab shows is measured when the tab is back.
    if (panel.pendingRelease && !trimRunning(panel)) {
        // Uses this frame's reading. If that failed, the figure stays missing and the release is
        // completed as not measurable, without another try.
        panel.pendingRelease->availableAfter = availableBytes(query);
        // Emptying the pending release in the same step makes sure that each trim is completed
        // once.
        panel.lastRelease = std::exchange(panel.pendingRelease, std::nullopt);
    }
    panel.loadPercent = figures.loadPercent;
    for (int i = 0; i < steps; ++i) {
        panel.smoothedLoad = smoothLoad(panel.smoothedLoad, figures.loadPercent);
    }
    return figures;
}
