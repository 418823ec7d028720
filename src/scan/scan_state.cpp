#include "scan/scan_state.h"

namespace {

struct CategoryLook {
    const char* label;
    Rgba color;
};

constexpr std::array<CategoryLook, categoryCount> categoryLooks{{
    {"Applications (.exe, .dll)", {0.35f, 0.55f, 0.90f, 1.00f}},
    {"Media (.mp4, .jpg, .mp3)", {0.25f, 0.75f, 0.55f, 1.00f}},
    {"Documents (.pdf, .docx)", {0.95f, 0.75f, 0.25f, 1.00f}},
    {"Junk Files (.tmp, .log)", {0.90f, 0.35f, 0.30f, 1.00f}},
    {"Other", {0.60f, 0.60f, 0.65f, 1.00f}},
}};

const CategoryLook& lookOf(CategoryId category) {
    const auto index = static_cast<std::int32_t>(category);
    return index >= 0 && index < categoryCount ? categoryLooks[index] : categoryLooks.back();
}

} // namespace

const char* categoryLabel(CategoryId category) {
    return lookOf(category).label;
}

Rgba categoryColor(CategoryId category) {
    return lookOf(category).color;
}

ScanState::ScanState() {
    for (int i = 0; i < categoryCount; ++i) {
        const auto id = static_cast<CategoryId>(i);
        categories[id] = CategoryStats{categoryLabel(id), 0, 0};
    }
}

ScanState::~ScanState() {
    stopScan();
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
    // The worker has been joined: no other thread can touch the results now.
    for (auto& [id, stats] : categories) {
        stats.totalSize = 0;
        stats.fileCount = 0;
    }
    largeFiles.clear();
    root.reset();
    filesScanned = 0;
    bytesScanned = 0;
    std::lock_guard lock(statusMutex);
    statusText.clear();
}
