#include "scan/scan_state.h"

#include <utility>

std::map<CategoryId, CategoryStats> emptyCategoryRows() {
    std::map<CategoryId, CategoryStats> rows;
    for (int i = 0; i < categoryCount; ++i) {
        const auto id = static_cast<CategoryId>(i);
        rows[id] = CategoryStats{categoryLabel(id), 0, 0};
    }
    return rows;
}

ScanState::ScanState()
    : release(std::make_shared<BackgroundRelease>()),
      published(std::make_shared<ScanResults>(ScanResults{0, emptyCategoryRows(), {}, {}, 0})) {}

ScanState::~ScanState() {
    stopScan();
}

std::shared_ptr<const ScanResults> ScanState::results() const {
    std::lock_guard lock(resultsMutex);
    return published;
}

void ScanState::publish(std::map<CategoryId, CategoryStats> categories,
                        std::vector<LargeFileEntry> largeFiles, std::shared_ptr<FolderNode> root,
                        std::uint64_t unreadableFolders) {
    // Whoever lets go of these last, a view at the end of a frame included,
    // only hands them over: a large tree is freed off the UI thread.
    auto* results =
        new ScanResults{0, std::move(categories), std::move(largeFiles), std::move(root), unreadableFolders};
    std::shared_ptr<const ScanResults> next(
        results, [release = std::weak_ptr<BackgroundRelease>(release)](const ScanResults* gone) {
            if (const auto alive = release.lock()) {
                alive->hand(gone);
            } else {
                delete gone;
            }
        });
    std::lock_guard lock(resultsMutex);
    results->generation = published->generation + 1;
    published = std::move(next);
}

void ScanState::waitForReleases() {
    release->waitUntilIdle();
}

std::string ScanState::statusText() const {
    std::lock_guard lock(statusMutex);
    return status;
}

void ScanState::setStatusText(std::string_view text) {
    std::lock_guard lock(statusMutex);
    status.assign(text);
}

void ScanState::setNewsHandler(std::function<void()> handler) {
    std::lock_guard lock(newsMutex);
    newsHandler = std::move(handler);
}

void ScanState::announceNews() {
    std::lock_guard lock(newsMutex);
    if (newsHandler) {
        newsHandler();
    }
}

void ScanState::stopScan() {
    stopRequested = true;
    if (worker.joinable()) {
        worker.join();
    }
    stopRequested = false;
}

void ScanState::resetResults() {
    stopScan();
    publish(emptyCategoryRows(), {}, nullptr);
    filesScanned = 0;
    bytesScanned = 0;
    setStatusText({});
}
