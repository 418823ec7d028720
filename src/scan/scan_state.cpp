/*
 * Runs a scan on a worker thread and hands its results to readers as shared snapshots. Starting a
 * scan resets the results, then launches runScan, which reports back through the progress and
 * publish calls. The publishing functions meet in publishResults, which numbers a new snapshot and
 * swaps it in under resultsMutex; readers copy the pointer and go on reading without the lock.
 * Stopping joins the worker before anything it uses is reset or destroyed.
 */
#include "scan/scan_state.h"

#include "platform/directory_walk.h"
#include "scan/scan_worker.h"
#include "scan/totals.h"

#include <algorithm>
#include <utility>

std::map<CategoryId, CategoryStats> emptyCategoryRows() {
    std::map<CategoryId, CategoryStats> rows;
    for (int i = 0; i < categoryCount; ++i) {
        const auto id = static_cast<CategoryId>(i);
        rows[id] = CategoryStats{categoryLabel(id), 0, 0};
    }
    return rows;
}

// Starts with an empty snapshot at generation 0, so results() never returns null and
// publishResults has a number to count on from.
ScanState::ScanState()
    : release(std::make_shared<BackgroundRelease>()),
      published(std::make_shared<ScanResults>(
          ScanResults{0, emptyCategoryRows(), {}, {}, 0, false, {}, false, {}})) {}

ScanState::~ScanState() {
    stopScan();
}

std::shared_ptr<const ScanResults> ScanState::results() const {
    std::lock_guard lock(resultsMutex);
    return published;
}

void ScanState::publish(std::map<CategoryId, CategoryStats> categories,
                        std::vector<LargeFileEntry> largeFiles, std::shared_ptr<FolderNode> root,
                        std::uint64_t unreadableFolders, bool stopped,
                        std::vector<LargeFileEntry> largeFilesOnDisk) {
    publishResults(new ScanResults{0,
                                   std::move(categories),
                                   std::move(largeFiles),
                                   std::move(root),
                                   unreadableFolders,
                                   stopped,
                                   std::move(largeFilesOnDisk),
                                   false,
                                   {}});
}

std::shared_ptr<const ScanResults> ScanState::publishSoFar(std::map<CategoryId, CategoryStats> categories,
                                                           std::shared_ptr<FolderNode> root,
                                                           std::uint64_t unreadableFolders,
                                                           std::shared_ptr<const FolderNode> walkedTree) {
    return publishResults(new ScanResults{0,
                                          std::move(categories),
                                          {},
                                          std::move(root),
                                          unreadableFolders,
                                          false,
                                          {},
                                          true,
                                          std::move(walkedTree)});
}

void ScanState::publishEdited(ScanResults edited) {
    publishResults(new ScanResults(std::move(edited)));
}

std::shared_ptr<const ScanResults> ScanState::publishResults(ScanResults* results) {
    // Whoever lets go of these last, a view at the end of a frame included,
    // only hands them over: a large tree is freed off the UI thread.
    std::shared_ptr<const ScanResults> next(
        results, [release = std::weak_ptr<BackgroundRelease>(release)](const ScanResults* gone) {
            // A reader may keep a snapshot longer than this ScanState lives, so the deleter holds
            // only a weak reference: once the releaser is gone, whoever lets go last frees the
            // snapshot directly.
            if (const auto alive = release.lock()) {
                alive->hand(gone);
            } else {
                delete gone;
            }
        });
    std::lock_guard lock(resultsMutex);
    // Numbered under the same lock that swaps it in, so two publishers cannot take the same
    // number: with 4 published, the first becomes 5 and the next 6.
    results->generation = published->generation + 1;
    published = next;
    return next;
}

void ScanState::waitForReleases() {
    release->waitUntilIdle();
}

ScanProgress ScanState::progress() const {
    std::lock_guard lock(progressMutex);
    return current;
}

std::string ScanState::statusText() const {
    std::lock_guard lock(progressMutex);
    return current.statusText;
}

void ScanState::setStatusText(std::string_view text) {
    std::lock_guard lock(progressMutex);
    current.statusText.assign(text);
}

void ScanState::addProgress(std::uint64_t files, std::uint64_t bytes, std::string_view path) {
    std::lock_guard lock(progressMutex);
    current.filesScanned = addSaturating(current.filesScanned, files);
    current.bytesScanned = addSaturating(current.bytesScanned, bytes);
    current.statusText.assign(path);
}

void ScanState::setScannedCounts(std::uint64_t files, std::uint64_t bytes) {
    std::lock_guard lock(progressMutex);
    current.filesScanned = files;
    current.bytesScanned = bytes;
}

void ScanState::setNewsHandler(std::function<void()> handler) {
    std::lock_guard lock(newsMutex);
    newsHandler = std::move(handler);
}

void ScanState::announceNews() {
    std::lock_guard lock(newsMutex);
    if (newsHandler) {
        // Runs with newsMutex held, so a handler that called setNewsHandler or announceNews would
        // lock a mutex its own thread already holds.
        newsHandler();
    }
}

ThreadPlan defaultThreadPlan(const std::string& rootPath) {
    // hardware_concurrency may return 0 when the count is unknown; the plan is then given 1.
    return growingThreads(std::max(std::thread::hardware_concurrency(), 1u), isOnRotationalDisk(rootPath));
}

void ScanState::startScan(const std::string& rootPath, unsigned threads, FileRecords files,
                          std::chrono::milliseconds liveEvery) {
    // Tested here as well as in the overload, so that an ignored call does not query the disk for
    // a thread plan.
    if (scanning) {
        return;
    }
    startScan(rootPath, threads > 0 ? fixedThreads(threads) : defaultThreadPlan(rootPath), files, liveEvery);
}

void ScanState::startScan(const std::string& rootPath, const ThreadPlan& plan, FileRecords files,
                          std::chrono::milliseconds liveEvery) {
    if (scanning) {
        return;
    }
    resetResults();
    // Set before the thread exists: runScan clears it at its end, and a very short scan could
    // otherwise finish first and leave it true for good.
    scanning = true;
    try {
        worker = std::jthread(runScan, std::ref(*this), rootPath, plan, files, liveEvery);
    } catch (const std::exception&) {
        scanning = false;
        setStatusText(scanThreadFailedText);
    }
}

void ScanState::stopScan() {
    if (worker.joinable()) {
        worker.request_stop();
        worker.join();
    }
    // The joined thread object would still report its stop request; a fresh one has no stop state,
    // so stopRequested is false again.
    worker = std::jthread();
}

bool ScanState::stopRequested() const {
    return worker.get_stop_token().stop_requested();
}

void ScanState::resetResults() {
    // Comes first, so that a worker still running cannot publish or report over the emptied
    // results and progress.
    stopScan();
    publish(emptyCategoryRows(), {}, nullptr);
    std::lock_guard lock(progressMutex);
    current = {};
}
