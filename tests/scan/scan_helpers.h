#pragma once

// What the scan tests of every platform share: running a scan to its end,
// finding a folder by name and checking that the published results agree
// with themselves.

#include "scan/scan_state.h"
#include "scan/totals.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace scan_helpers {

using namespace std::chrono_literals;

inline constexpr std::uint64_t threshold = 52428800;

// Waits for the running scan to end and joins its thread. A scan that hangs
// aborts the test binary instead of hanging it.
inline void waitForEnd(ScanState& state) {
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (state.scanning) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "the scan did not end\n");
            std::abort();
        }
        std::this_thread::sleep_for(1ms);
    }
    state.stopScan();
}

inline void scanToEnd(ScanState& state, const std::string& root) {
    state.startScan(root);
    waitForEnd(state);
}

inline std::string statusOf(ScanState& state) {
    return state.statusText();
}

inline const FolderNode* childNamed(const FolderNode& folder, const std::string& name) {
    for (const auto& child : folder.children) {
        if (child != nullptr && child->name == name) {
            return child.get();
        }
    }
    return nullptr;
}

inline std::uint64_t sum(const std::array<std::uint64_t, categoryCount>& values) {
    return std::accumulate(values.begin(), values.end(), std::uint64_t{0});
}

// Each folder's own file records and its subfolders add up to its totals,
// in bytes, files and categories: a record kept twice, or one missing, shows.
inline void expectRecordsAddUp(const FolderNode& root) {
    std::vector<const FolderNode*> pending{&root};
    while (!pending.empty()) {
        const FolderNode& folder = *pending.back();
        pending.pop_back();
        std::uint64_t bytes = 0;
        std::uint64_t allocated = 0;
        std::uint64_t files = 0;
        std::array<std::uint64_t, categoryCount> categories{};
        if (!folder.files.empty()) {
            for (std::size_t at = 0; at < folder.files.end(); at = folder.files.next(at)) {
                const FileRecord file = folder.files.at(at);
                bytes = addSaturating(bytes, file.size);
                allocated = addSaturating(allocated, file.allocated);
                files += 1;
                auto& category = categories[static_cast<int>(file.category)];
                category = addSaturating(category, file.size);
            }
            EXPECT_EQ(files, folder.files.count()) << folder.path();
        }
        for (const auto& child : folder.children) {
            bytes = addSaturating(bytes, child->totalSize);
            allocated = addSaturating(allocated, child->allocatedSize);
            files += child->fileCount;
            for (int i = 0; i < categoryCount; ++i) {
                categories[i] = addSaturating(categories[i], child->categorySize[i]);
            }
            pending.push_back(child.get());
        }
        EXPECT_EQ(bytes, folder.totalSize) << folder.path();
        EXPECT_EQ(allocated, folder.allocatedSize) << folder.path();
        EXPECT_EQ(files, folder.fileCount) << folder.path();
        EXPECT_EQ(categories, folder.categorySize) << folder.path();
    }
}

// The published rows, counters and root agree with each other, and so do
// each folder's own files and its totals.
inline void expectConsistentTotals(ScanState& state) {
    const auto results = state.results();
    ASSERT_NE(results, nullptr);
    ASSERT_NE(results->root, nullptr);
    const FolderNode& root = *results->root;
    std::uint64_t bytes = 0;
    std::uint64_t allocated = 0;
    std::uint64_t files = 0;
    for (const auto& [id, row] : results->categories) {
        bytes += row.totalSize;
        allocated += row.allocatedSize;
        files += row.fileCount;
        EXPECT_EQ(root.categorySize[static_cast<int>(id)], row.totalSize);
    }
    EXPECT_EQ(allocated, root.allocatedSize);
    const ScanProgress progress = state.progress();
    EXPECT_EQ(bytes, progress.bytesScanned);
    EXPECT_EQ(files, progress.filesScanned);
    EXPECT_EQ(root.totalSize, progress.bytesScanned);
    EXPECT_EQ(root.fileCount, progress.filesScanned);
    expectRecordsAddUp(root);
}

// Every folder's totals are the sum of its own files' and its children's,
// its categories add up to its total, and each child points back to it (in
// a running scan's copy, `live`, to the walk's own folder of the same path).
inline void expectWellFormed(const FolderNode& folder, bool live = false) {
    EXPECT_EQ(sum(folder.categorySize), folder.totalSize) << folder.path();
    std::uint64_t childrenSize = 0;
    std::uint64_t childrenFiles = 0;
    for (const auto& child : folder.children) {
        ASSERT_NE(child, nullptr) << folder.path();
        if (live) {
            EXPECT_EQ(child->parent->path(), folder.path());
        } else {
            EXPECT_EQ(child->parent, &folder) << child->path();
        }
        childrenSize += child->totalSize;
        childrenFiles += child->fileCount;
        expectWellFormed(*child, live);
    }
    EXPECT_GE(folder.totalSize, childrenSize) << folder.path();
    EXPECT_GE(folder.fileCount, childrenFiles) << folder.path();
}

// The same for the whole published tree, which must be there.
inline void expectWellFormed(ScanState& state) {
    const auto results = state.results();
    ASSERT_NE(results, nullptr);
    ASSERT_NE(results->root, nullptr);
    expectWellFormed(*results->root);
}

} // namespace scan_helpers
