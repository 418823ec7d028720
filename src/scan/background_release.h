#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct ScanResults;

// Frees published results on a thread of its own, so that whoever lets go of
// a large tree last (a view at the end of a frame, a reset before a rescan)
// never waits while it is freed, and hands the freed memory back to the
// system a second after the last results were freed. When no thread can be
// started, results are freed where they are handed over.
class BackgroundRelease {
  public:
    BackgroundRelease();
    // Frees whatever is still waiting, then ends the thread.
    ~BackgroundRelease();
    BackgroundRelease(const BackgroundRelease&) = delete;
    BackgroundRelease& operator=(const BackgroundRelease&) = delete;

    // Takes ownership of `results` and frees them soon.
    void hand(const ScanResults* results);
    // Returns once everything handed over so far has been freed.
    void waitUntilIdle();

  private:
    void run();

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<const ScanResults*> waiting; // guarded by mutex
    bool freeing = false;                    // guarded by mutex
    bool ending = false;                     // guarded by mutex
    std::thread thread;
};
