#pragma once

#include "scan/scan_state.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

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
