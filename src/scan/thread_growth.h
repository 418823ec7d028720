#pragma once

#include <chrono>
#include <functional>

// How many threads a walk lists folders on. A cold cache leaves the threads
// waiting on the disk, which serves more reads at once the more it is asked;
// a warm one keeps them on the processor, where threads beyond the cores
// only take turns. Which of the two a walk meets shows only while it runs,
// so a walk may start with a few threads and add more as it measures.

// What one stretch of a walk measured.
struct WalkPace {
    unsigned threads = 1;        // walking during the stretch
    double entriesPerSecond = 0; // examined, all threads together
    double processorShare = 0;   // the process's processor time over the stretch, per core: 0 to 1
};

// Where the choice of threads stands.
struct ThreadGrowth {
    unsigned threads = 1;
    unsigned most = 1; // never more
    // Entries per second measured just before the last growth; 0 before the first.
    double paceBefore = 0;
    // Stretches in a row since the last growth that showed no gain from it.
    unsigned stretchesWithoutGain = 0;
    // Done growing: more threads did not make the walk faster.
    bool settled = false;
};

// Once the process uses this share of the cores, the walk is held up by
// the processor rather than by the disk: more threads would only take turns.
inline constexpr double busyProcessorShare = 0.95;
// A growth pays when the pace rises at least this much over the one before it.
inline constexpr double paceGain = 1.1;
// Stretches in a row without gain, after a growth, that end the growing: a
// single one may be a slow part of the tree rather than the threads.
inline constexpr unsigned stretchesToSettle = 2;

// The next step of the choice after a stretch measured `pace`: the number of
// threads doubles (up to `most`) while the cores have time to spare and the
// previous growth raised the pace; it never falls. Pure.
ThreadGrowth nextThreadGrowth(const ThreadGrowth& now, const WalkPace& pace);

// How a walk chooses its threads.
struct ThreadPlan {
    unsigned start = 1; // threads at the outset
    unsigned most = 1;  // equal to start: a fixed number
    unsigned cores = 1; // the machine's hardware threads, for the processor's share
    // How long each measured stretch lasts: short enough that a cold walk
    // reaches its threads within a few tenths of a second, long enough to
    // see thousands of entries examined.
    std::chrono::milliseconds stretch{50};
    // The choice after each stretch; tests put their own in its place.
    std::function<ThreadGrowth(const ThreadGrowth&, const WalkPace&)> grow = nextThreadGrowth;

    bool fixed() const { return most <= start; }
};

// Exactly `threads` threads (at least one) for the whole walk.
ThreadPlan fixedThreads(unsigned threads);

// A walk on a machine with `cores` hardware threads: starts at one thread on
// a disk that says it spins (one that may also be a virtual disk that only
// says so), at the cores elsewhere, and grows from there up to a few waiting
// threads per core, as far as the measured pace says it pays.
ThreadPlan growingThreads(unsigned cores, bool rotational);
