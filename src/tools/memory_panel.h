#pragma once

#include "platform/memory.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

// The figures one frame of the Ram tab shows, in whole units of 2^30 bytes.
struct MemoryFigures {
    std::uint64_t totalGb = 0;
    std::uint64_t usedGb = 0;
    std::uint64_t freeGb = 0;
    std::uint32_t loadPercent = 0;
};

// Total and free rounded down to whole GB; used is the difference of those
// two rounded figures, so the three lines always add up.
MemoryFigures memoryFigures(const MemoryStatus& status);

// The gauge moves 3 % of the remaining way towards `loadPercent` per frame,
// in single precision.
float smoothLoad(float smoothedLoad, std::uint32_t loadPercent);

// One step of smoothLoad is one frame of a 60 Hz display. The number of
// steps a frame that draws the tab takes: one when the gauge was not gliding
// in the frame before (it picks up where it stood, however long ago that
// was), else one per sixtieth of a second since that frame, at least one and
// at most a second's worth, so that the gauge glides at a 60 Hz
// display's pace whatever the window's own rate.
int glideSteps(bool glidingBefore, float secondsSinceLastFrame);

// The steps after which the gliding gauge next shows something else: its
// figure with one decimal, or its fill a half pixel from where it is drawn;
// or the steps after which it settles, whichever comes first. Zero when
// settled.
int stepsUntilGaugeChanges(float smoothedLoad, std::uint32_t loadPercent);

// How long the window may wait before it draws the gliding gauge again: the
// time of the steps until it next changes, and never less than two steps, so
// that a glide is drawn at most 30 times a second. Zero when settled.
std::chrono::nanoseconds untilGaugeChanges(float smoothedLoad, std::uint32_t loadPercent);

inline constexpr float gaugeWidth = 60;
inline constexpr float gaugeHeight = 160;
float gaugeFillHeight(float smoothedLoad);

struct GaugeColor {
    std::uint8_t r, g, b;
    bool operator==(const GaugeColor&) const = default;
};
// Red above 85 %, blue up to and including it.
GaugeColor gaugeFillColor(float smoothedLoad);

// Whether the gauge has come to rest at `loadPercent`: its figure reads the
// load and its fill stands within a tenth of a pixel of the load's height,
// so the steps still to come change nothing that shows.
bool gaugeSettled(float smoothedLoad, std::uint32_t loadPercent);

// How the trim reaches the processes; tests count the calls.
struct ProcessServices {
    std::function<std::optional<std::vector<ProcessId>>()> listProcesses = listProcessIds;
    std::function<bool(ProcessId)> trimWorkingSet = trimProcessWorkingSet;
};

inline constexpr std::size_t maxTrimmedProcesses = 1024;

// Asks each of the first 1024 listed processes, in order, to give up its
// working set. Identifier 0 and processes that refuse are passed over
// silently; a failed listing does nothing. A stop request ends it between two
// processes.
void trimAllWorkingSets(const ProcessServices& processes, std::stop_token stop = {});

// The machine's available memory around one trim, each figure missing when
// the status could not be read.
struct TrimRelease {
    std::optional<std::uint64_t> availableBefore;
    std::optional<std::uint64_t> availableAfter;
};

// The hint under the button after a trim: how much the available memory
// grew, "No memory was released." when it did not grow, or that it could
// not be measured.
std::string releasedMemoryText(const TrimRelease& release);

// The Ram tab's own state for the whole run, owned by the application, which
// stops the trim before the window goes. Everything but the trim's thread
// and its flag is the UI thread's; the trim works on copies of the services.
struct MemoryPanel {
    float smoothedLoad = 0;        // the gauge, in percent
    std::uint32_t loadPercent = 0; // the load of the last frame that drew the tab, where the gauge heads
    // The last frame (a count of the window's frames) that drew the tab and
    // left the gauge gliding; -1 when none did.
    int glidingFrame = -1;
    std::function<MemoryStatusQuery()> queryMemory = queryMemoryStatus;
    ProcessServices processes;
    // Asked in every frame the confirmation shows, to word its warning.
    std::function<bool()> privileged = runsPrivileged;
    // The running trim's release, from its start until the first frame that
    // draws the tab after it ended measures the memory again.
    std::optional<TrimRelease> pendingRelease;
    // The last trim's release, measured, until the next trim starts.
    std::optional<TrimRelease> lastRelease;
    // Called on the trim's thread when it ends, so that a window waiting for
    // events can be woken. Set it before a trim starts.
    std::function<void()> hasNews;
    // Set from the start of a trim until its thread has finished the work.
    std::shared_ptr<std::atomic<bool>> trimming = std::make_shared<std::atomic<bool>>(false);
    // Declared last, so that it is asked to stop and joined before anything
    // else goes.
    std::jthread trimmer;
};

// Starts trimming every working set off the UI thread, unless a trim runs,
// and reads the available memory the trim's release is measured from.
void startWorkingSetTrim(MemoryPanel& panel);

inline bool trimRunning(const MemoryPanel& panel) {
    return panel.trimming->load();
}

// This frame's figures. When the status cannot be read they are all 0 and
// the line "non ram info " with the error number goes to standard output.
// Moves the gauge `steps` steps towards this frame's load either way, and
// completes the release of a trim that has ended since the last frame.
MemoryFigures updateMemoryPanel(MemoryPanel& panel, int steps = 1);
