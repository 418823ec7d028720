#include "scan/background_release.h"

#include "platform/memory.h"
#include "scan/scan_state.h"

#include <chrono>
#include <new>
#include <system_error>

namespace {

constexpr std::chrono::seconds quietBeforeGivingBack{1};

} // namespace

BackgroundRelease::BackgroundRelease() {
    try {
        thread = std::thread(&BackgroundRelease::run, this);
    } catch (const std::system_error&) {
        // Results are then freed by whoever hands them over.
    }
}

BackgroundRelease::~BackgroundRelease() {
    {
        std::lock_guard lock(mutex);
        ending = true;
    }
    changed.notify_all();
    if (thread.joinable()) {
        thread.join();
    }
}

void BackgroundRelease::hand(const ScanResults* results) {
    {
        std::lock_guard lock(mutex);
        if (thread.joinable()) {
            try {
                waiting.push_back(results);
                changed.notify_all();
                return;
            } catch (const std::bad_alloc&) {
                // No room to queue them: they are freed here instead.
            }
        }
    }
    delete results;
}

void BackgroundRelease::waitUntilIdle() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return waiting.empty() && !freeing; });
}

void BackgroundRelease::run() {
    std::unique_lock lock(mutex);
    bool freedSinceGivenBack = false;
    for (;;) {
        // The freed memory is handed back to the system once nothing more
        // has come for a while: a running scan hands over a copy of its tree
        // a few times a second, and handing back takes every allocator
        // arena's lock in turn, which the scan's threads would wait for
        // (and what it gives back, the scan would only take again).
        const bool more =
            changed.wait_for(lock, quietBeforeGivingBack, [this] { return ending || !waiting.empty(); });
        if (!more) {
            if (freedSinceGivenBack) {
                lock.unlock();
                giveBackFreedMemory();
                freedSinceGivenBack = false;
                lock.lock();
            }
            continue;
        }
        if (waiting.empty()) {
            return;
        }
        std::vector<const ScanResults*> batch;
        batch.swap(waiting);
        freeing = true;
        lock.unlock();
        for (const ScanResults* results : batch) {
            delete results;
        }
        freedSinceGivenBack = true;
        lock.lock();
        freeing = false;
        changed.notify_all();
    }
}
