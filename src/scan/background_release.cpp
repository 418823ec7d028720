#include "scan/background_release.h"

#include "platform/memory.h"
#include "scan/scan_state.h"

#include <new>
#include <system_error>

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
    for (;;) {
        changed.wait(lock, [this] { return ending || !waiting.empty(); });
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
        giveBackFreedMemory();
        lock.lock();
        freeing = false;
        changed.notify_all();
    }
}
