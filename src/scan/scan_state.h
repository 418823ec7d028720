#pragma once

#include "scan/background_release.h"
#include "scan/scan_records.h"
#include "scan/thread_growth.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The status text at the end of a scan, and when it could not start.
inline constexpr std::string_view scanCompleteText = "Scan complete!";
inline constexpr std::string_view scanStoppedText = "Scan stopped.";
inline constexpr std::string_view scanOutOfMemoryText = "Scan stopped: out of memory.";
inline constexpr std::string_view scanCutShortText = "Scan stopped: an unexpected error cut it short.";
inline constexpr std::string_view scanThreadFailedText = "Scan failed: the scan thread could not be started.";

// One published state of the results. It never changes once published: a
// reader may keep it, and everything it points to, for as long as it likes.
struct ScanResults {
    // Grows with every publish and every reset, so a view can tell that what
    // it keeps of earlier results is out of date.
    std::uint64_t generation = 0;
    std::map<CategoryId, CategoryStats> categories; // always exactly the five rows, keys 0 to 4
    std::vector<LargeFileEntry> largeFiles;         // largest first, at most 100
    std::shared_ptr<FolderNode> root;               // none before the first scan ends
    std::uint64_t unreadableFolders = 0;            // folders of the tree marked unreadable
    // The scan was stopped before its walk was over: the results hold only
    // what it had gathered by then.
    bool stopped = false;
    // The large files by what they take up on the disk, largest first, at
    // most 100: not always the same files (a sparse file reads large and
    // takes up little).
    std::vector<LargeFileEntry> largeFilesOnDisk;

    // Taken from a scan still running: what it had gathered so far, its
    // unfinished folders marked `walking`; no large files yet.
    bool live = false;
    // With it, the tree the walk goes on building: the folders of `root`
    // name its folders as their parents, so it is kept for as long as they are.
    std::shared_ptr<const FolderNode> walkedTree;

    // The large files by the figure `kind`.
    const std::vector<LargeFileEntry>& largeFilesBy(SizeKind kind) const {
        return kind == SizeKind::OnDisk ? largeFilesOnDisk : largeFiles;
    }
};

// Whether a scan keeps each folder's files (their names, sizes and
// categories), which the window lists, or only the totals, which are all a
// report needs and cost memory in proportion to the folders alone.
enum class FileRecords : bool { Kept, Dropped };

// How often at most a running scan publishes what it has gathered so far,
// for a window that shows it as it grows; less often when copying a large
// tree would take more than a small share of the scan's time.
inline constexpr std::chrono::milliseconds liveResultsInterval{300};

// A scan's progress as one reader sees it, all taken at the same moment.
struct ScanProgress {
    std::uint64_t filesScanned = 0;
    std::uint64_t bytesScanned = 0;
    // Empty after a reset, the path being examined during a scan, how the
    // scan ended once it has.
    std::string statusText;
};

// How a scan of `rootPath` chooses its threads by default: it starts at one
// per hardware thread (one alone on a disk that says it spins) and adds
// threads that wait on the disk for as long as they make it faster.
ThreadPlan defaultThreadPlan(const std::string& rootPath);

// The five category rows with their labels and zero totals.
std::map<CategoryId, CategoryStats> emptyCategoryRows();

// A scan's control and its published results. The worker fills private
// copies while it walks and publishes them at the end; during a walk the
// progress moves and, for a scan asked to show them, copies of what it has
// gathered so far are published now and then. The results and the progress each have a lock of
// their own, never held together, and are reached only through the
// operations below.
class ScanState {
  public:
    std::atomic<bool> scanning{false};

    ScanState();
    ~ScanState();
    ScanState(const ScanState&) = delete;
    ScanState& operator=(const ScanState&) = delete;

    // Any thread. What is published now, taken in one step.
    std::shared_ptr<const ScanResults> results() const;
    // Any thread. Replaces the published results with these, under the next
    // generation number.
    void publish(std::map<CategoryId, CategoryStats> categories, std::vector<LargeFileEntry> largeFiles,
                 std::shared_ptr<FolderNode> root, std::uint64_t unreadableFolders = 0, bool stopped = false,
                 std::vector<LargeFileEntry> largeFilesOnDisk = {});

    // Any thread. Publishes what a running scan has gathered so far (live
    // results: `root` a copy of `walkedTree`), under the next generation
    // number; returns them as published.
    std::shared_ptr<const ScanResults> publishSoFar(std::map<CategoryId, CategoryStats> categories,
                                                    std::shared_ptr<FolderNode> root,
                                                    std::uint64_t unreadableFolders,
                                                    std::shared_ptr<const FolderNode> walkedTree);

    // UI thread, while no scan runs. Publishes results edited from the
    // published ones (tree_edit.h) under the next generation number.
    void publishEdited(ScanResults edited);

    // Any thread. The progress, taken in one step under one lock.
    ScanProgress progress() const;
    // Any thread. The status text alone, for a reader that needs no more.
    std::string statusText() const;
    void setStatusText(std::string_view text);
    // Worker. Adds to the counts and shows `path` as the one being examined.
    void addProgress(std::uint64_t files, std::uint64_t bytes, std::string_view path);
    // Any thread. Sets the counts, as the worker does once a walk is over.
    void setScannedCounts(std::uint64_t files, std::uint64_t bytes);

    // Any thread. `handler` is called on the worker thread when a scan has
    // news for whoever shows it: now and then while it walks (a few dozen
    // times a second at most), and once when it has ended, after `scanning`
    // is cleared. It must return at once and may read `scanning`, but
    // nothing under the locks.
    // Replacing it waits for a call in progress, so the handler replaced is
    // never called again.
    void setNewsHandler(std::function<void()> handler);
    // Worker. Calls the handler, if there is one.
    void announceNews();

    // UI thread only. Ignored while a scan runs; otherwise resets the results
    // and starts the worker on `rootPath`, listing folders on `threads`
    // threads (0: as defaultThreadPlan chooses), publishing what it has gathered at
    // most every `liveEvery` while it runs (zero: only at its end). When no
    // thread can be started, `scanning` stays false and the status text
    // says so.
    void startScan(const std::string& rootPath, unsigned threads = 0, FileRecords files = FileRecords::Kept,
                   std::chrono::milliseconds liveEvery = liveResultsInterval);
    // The same, the threads chosen by `plan`.
    void startScan(const std::string& rootPath, const ThreadPlan& plan, FileRecords files,
                   std::chrono::milliseconds liveEvery);
    // UI thread only. Asks the worker to stop and returns once it has ended.
    void stopScan();
    // UI thread only. Whether a stop has been asked of the current worker:
    // false again once stopScan returns, so the next scan starts unstopped.
    bool stopRequested() const;
    // UI thread only. Stops and joins any worker, then empties the results.
    void resetResults();

    // Any thread. Results let go of are freed in the background; this returns
    // once everything let go of so far has been freed.
    void waitForReleases();

  private:
    // Publishes `results`, freed in the background once let go of.
    std::shared_ptr<const ScanResults> publishResults(ScanResults* results);

    // Frees the results published here wherever their last reference goes.
    // Declared first, so it outlives the results held below.
    std::shared_ptr<BackgroundRelease> release;
    mutable std::mutex resultsMutex;
    std::shared_ptr<const ScanResults> published; // guarded by resultsMutex
    mutable std::mutex progressMutex;
    ScanProgress current;              // guarded by progressMutex
    std::mutex newsMutex;              // never held together with the other two
    std::function<void()> newsHandler; // guarded by newsMutex
    // Its stop token is the scan's one way to be stopped: the walk's threads
    // and waits all watch it. UI thread only.
    std::jthread worker;
};
