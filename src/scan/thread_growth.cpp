#include "scan/thread_growth.h"

#include <algorithm>

ThreadGrowth nextThreadGrowth(const ThreadGrowth& now, const WalkPace& pace) {
    ThreadGrowth next = now;
    if (now.settled || now.threads >= now.most) {
        return next;
    }
    if (pace.processorShare >= busyProcessorShare) {
        // The pace a busy processor allows says nothing about the disk.
        next.stretchesWithoutGain = 0;
        return next;
    }
    if (now.paceBefore > 0 && pace.entriesPerSecond < now.paceBefore * paceGain) {
        next.stretchesWithoutGain = now.stretchesWithoutGain + 1;
        next.settled = next.stretchesWithoutGain >= stretchesToSettle;
        return next;
    }
    next.paceBefore = pace.entriesPerSecond;
    next.stretchesWithoutGain = 0;
    next.threads = std::min(now.most, std::max(now.threads, 1u) * 2);
    return next;
}

ThreadPlan fixedThreads(unsigned threads) {
    ThreadPlan plan;
    plan.start = std::max(threads, 1u);
    plan.most = plan.start;
    return plan;
}

ThreadPlan growingThreads(unsigned cores, bool rotational) {
    // Measured on two cores over a virtual disk, a cold walk gains up to
    // about eight threads and loses a little past sixteen.
    constexpr unsigned waitingPerCore = 4;
    constexpr unsigned fewest = 8;
    constexpr unsigned mostEver = 64;
    cores = std::max(cores, 1u);
    ThreadPlan plan;
    plan.start = rotational ? 1 : cores;
    plan.most = std::clamp(cores * waitingPerCore, fewest, mostEver);
    plan.cores = cores;
    return plan;
}
