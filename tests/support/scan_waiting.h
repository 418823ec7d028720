#pragma once

#include "scan/scan_state.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

// Waits until the running scan has ended, woken by the scan's own news
// rather than by looking again and again, for at most `limit`; true when it
// ended. The scan's news handler is the wait's own meanwhile, and there is
// none afterwards. UI thread, as startScan.
inline bool waitForScanEnd(ScanState& scan, std::chrono::seconds limit = std::chrono::seconds(120)) {
    std::mutex mutex;
    std::condition_variable news;
    scan.setNewsHandler([&] {
        // The lock orders this call after the wait's last look at `scanning`.
        { const std::lock_guard lock(mutex); }
        news.notify_all();
    });
    bool ended = false;
    {
        std::unique_lock lock(mutex);
        ended = news.wait_for(lock, limit, [&scan] { return !scan.scanning; });
    }
    scan.setNewsHandler({}); // waits for a call in progress, which uses what goes now
    return ended;
}

// Holds a scan's worker in its first news, which comes with the first entry
// its walk examines, so that a test sees the scan running, its walk not yet
// over, for as long as it likes. The hold lets go on release(), when a stop
// is asked of the scan (so the Stop button and stopScan end it as they
// would), and when it goes. The scan's news handler is the hold's own
// meanwhile, and there is none afterwards. UI thread, as startScan.
class ScanHold {
  public:
    explicit ScanHold(ScanState& scan) : scan(scan) {
        scan.setNewsHandler([this] { hold(); });
    }
    ~ScanHold() {
        release();
        this->scan.setNewsHandler({}); // waits for a call in progress, which uses what goes now
    }
    ScanHold(const ScanHold&) = delete;
    ScanHold& operator=(const ScanHold&) = delete;

    // Starts a scan of `path` on one thread, so that nothing more is walked
    // while it is held, and waits until it is held; true once it is. False
    // when the scan ended first (a tree with no entry gives no news before
    // its end) or `limit` passed.
    bool start(const std::string& path, std::chrono::seconds limit = std::chrono::seconds(60)) {
        {
            const std::lock_guard lock(mutex);
            held = false;
            released = false;
            started = false;
        }
        scan.startScan(path, 1);
        std::unique_lock lock(mutex);
        started = true;
        return changed.wait_for(lock, limit, [this] { return held || !scan.scanning; }) && held;
    }

    void release() {
        {
            const std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
    }

  private:
    // Worker.
    void hold() {
        std::unique_lock lock(mutex);
        if (released || !scan.scanning) {
            changed.notify_all(); // the end, for a start still waiting
            return;
        }
        held = true;
        changed.notify_all();
        // stopRequested is the UI thread's, but the stop source it reads is
        // not what stopScan changes before this worker has ended, once
        // startScan has stored it; a stop wakes no one here, so it is looked
        // for now and then.
        while (!released && !(started && scan.stopRequested())) {
            changed.wait_for(lock, std::chrono::milliseconds(1));
        }
        released = true;
    }

    ScanState& scan;
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;     // guarded by mutex
    bool released = false; // guarded by mutex
    bool started = false;  // guarded by mutex: startScan has returned
};
