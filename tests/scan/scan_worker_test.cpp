// The scan on what every platform has: built and run on Linux and, under
// Wine, on Windows. Names and cases hold on case-insensitive file systems too.
#include "fixture_tree.h"
#include "scan_helpers.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace scan_helpers;

TEST(ScanWorkerTest, AnEmptyRootGivesTheRootAloneWithZeroTotals) {
    FixtureTree tree;
    ScanState state;
    scanToEnd(state, tree.path());

    EXPECT_EQ(statusOf(state), "Scan complete!");
    EXPECT_FALSE(state.scanning);
    ASSERT_NE(state.results()->root, nullptr);
    EXPECT_EQ(state.results()->root->name, tree.path());
    EXPECT_EQ(state.results()->root->path(), tree.path());
    EXPECT_EQ(state.results()->root->parent, nullptr);
    EXPECT_TRUE(state.results()->root->children.empty());
    EXPECT_EQ(state.results()->root->totalSize, 0u);
    EXPECT_EQ(state.filesScanned, 0u);
    EXPECT_TRUE(state.results()->largeFiles.empty());
    ASSERT_EQ(state.results()->categories.size(), 5u);
    for (const auto& [id, row] : state.results()->categories) {
        EXPECT_EQ(row.label, categoryLabel(id));
        EXPECT_EQ(row.totalSize, 0u);
        EXPECT_EQ(row.fileCount, 0u);
    }
}

TEST(ScanWorkerTest, FilesCountByTheirLowerCasedLastExtension) {
    struct File {
        const char* name;
        CategoryId category;
    };
    const File files[] = {
        {"setup.exe", CategoryId::Application},
        {"SETUP2.EXE", CategoryId::Application},
        {"lib.Dll", CategoryId::Application},
        {"REPORT.PDF", CategoryId::Document},
        {"lower/report.pdf", CategoryId::Document},
        {"slides.pptx", CategoryId::Document},
        {"photo.JPEG", CategoryId::Media},
        {"song.Mp3", CategoryId::Media},
        {"x.cache", CategoryId::Junk},
        {"y.TEMP", CategoryId::Junk},
        {"slides.ppt", CategoryId::Other},
        {"backup.tar.gz", CategoryId::Other},
        {".bashrc", CategoryId::Other},
        {"noextension", CategoryId::Other},
        {"ends-in-dot.", CategoryId::Other},
        {"photo.jpe", CategoryId::Other},
        {"archive.tmp.zip", CategoryId::Other},
        {"very.longextension", CategoryId::Other},
    };
    // report.pdf has a folder of its own: on Windows it would be REPORT.PDF.
    FixtureTree tree;
    std::array<std::uint64_t, categoryCount> expectedSize{};
    std::array<std::uint64_t, categoryCount> expectedCount{};
    std::uint64_t size = 1;
    for (const auto& file : files) {
        tree.file(std::string("sub/") + file.name, size);
        expectedSize[static_cast<int>(file.category)] += size;
        expectedCount[static_cast<int>(file.category)] += 1;
        size *= 2; // each file's size is one bit: any misplaced file shows
    }
    ScanState state;
    scanToEnd(state, tree.path());

    for (const auto& [id, row] : state.results()->categories) {
        EXPECT_EQ(row.totalSize, expectedSize[static_cast<int>(id)]) << row.label;
        EXPECT_EQ(row.fileCount, expectedCount[static_cast<int>(id)]) << row.label;
    }
    const FolderNode* sub = childNamed(*state.results()->root, "sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->categorySize, expectedSize);
    expectConsistentTotals(state);
}

TEST(ScanWorkerTest, FoldersHoldCumulativeTotalsInWalkOrderWithParentLinks) {
    FixtureTree tree;
    tree.file("top.txt", 10);
    tree.file("a/one.mp4", 100);
    tree.file("a/b/two.log", 1000);
    tree.file("a/b/c/three.exe", 10000);
    tree.folder("a/empty");
    for (int i = 0; i < 12; ++i) {
        tree.file("many/d" + std::to_string(i) + "/f.bin", 1);
    }
    ScanState state;
    scanToEnd(state, tree.path());

    const FolderNode& root = *state.results()->root;
    expectWellFormed(root);
    expectConsistentTotals(state);
    EXPECT_EQ(root.totalSize, 11122u);
    EXPECT_EQ(root.fileCount, 16u);

    const FolderNode* a = childNamed(root, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->path(), tree.pathOf("a"));
    EXPECT_EQ(a->totalSize, 11100u);
    EXPECT_EQ(a->fileCount, 3u);
    EXPECT_EQ(a->categorySize[static_cast<int>(CategoryId::Media)], 100u);
    EXPECT_EQ(a->categorySize[static_cast<int>(CategoryId::Junk)], 1000u);
    EXPECT_EQ(a->categorySize[static_cast<int>(CategoryId::Application)], 10000u);
    const FolderNode* c = childNamed(*childNamed(*a, "b"), "c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->path(), tree.pathOf("a/b/c"));
    EXPECT_EQ(c->name, "c");
    EXPECT_EQ(c->totalSize, 10000u);
    EXPECT_EQ(c->parent->parent, a);
    const FolderNode* empty = childNamed(*a, "empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->totalSize, 0u);

    // Children keep the order in which the file system lists them.
    std::vector<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(tree.pathOf("many"))) {
        listed.push_back(entry.path().filename().string());
    }
    std::vector<std::string> walked;
    for (const auto& child : childNamed(root, "many")->children) {
        walked.push_back(child->name);
    }
    EXPECT_EQ(walked, listed);
}

TEST(ScanWorkerTest, NamesInEveryScriptKeepTheirUtf8BytesAndTheirFiles) {
    const std::vector<std::string> names = {"Données",  "日本語",  "emoji_😀", "plain",
                                            "Ελληνικά", "русский", "עברית"};
    FixtureTree tree;
    std::uint64_t size = 1000;
    std::uint64_t total = 0;
    for (const std::string& name : names) {
        tree.file(name + "/" + name + ".txt", size);
        total += size;
        size += 500;
    }
    ScanState state;
    scanToEnd(state, tree.path());

    EXPECT_EQ(state.filesScanned, names.size());
    EXPECT_EQ(state.bytesScanned, total);
    size = 1000;
    for (const std::string& name : names) {
        const FolderNode* folder = childNamed(*state.results()->root, name);
        ASSERT_NE(folder, nullptr) << name;
        EXPECT_EQ(folder->path(), tree.pathOf(name));
        EXPECT_EQ(folder->totalSize, size) << name;
        EXPECT_EQ(folder->fileCount, 1u) << name;
        size += 500;
    }
    expectConsistentTotals(state);
}

TEST(ScanWorkerTest, ALinkToAFolderIsAFolderWithZeroTotalsThatIsNotEntered) {
    FixtureTree tree;
    tree.file("real/file.txt", 1000);
    tree.file("real/inner/deeper.txt", 10);
    tree.symlink("to-folder", tree.pathOf("real"));
    ScanState state;
    scanToEnd(state, tree.path());

    EXPECT_EQ(state.filesScanned, 2u);
    EXPECT_EQ(state.bytesScanned, 1010u);
    const FolderNode* link = childNamed(*state.results()->root, "to-folder");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->totalSize, 0u);
    EXPECT_TRUE(link->children.empty());
    expectConsistentTotals(state);
}

TEST(ScanWorkerTest, OnlyFilesAboveTheThresholdAreLargeFiles) {
    FixtureTree tree;
    tree.file("exactly.mkv", threshold);
    tree.file("dir/above.MKV", threshold + 1);
    ScanState state;
    scanToEnd(state, tree.path());

    ASSERT_EQ(state.results()->largeFiles.size(), 1u);
    EXPECT_EQ(state.results()->largeFiles[0].path, tree.pathOf("dir/above.MKV"));
    EXPECT_EQ(state.results()->largeFiles[0].size, threshold + 1);
    EXPECT_EQ(state.results()->largeFiles[0].category, CategoryId::Media);
    EXPECT_EQ(state.bytesScanned, 2 * threshold + 1);
}

TEST(ScanWorkerTest, TheHundredLargestOfManyLargeFilesAreKeptLargestFirst) {
    FixtureTree tree;
    std::vector<std::uint64_t> sizes;
    for (int i = 0; i < 150; ++i) {
        // Sizes spread out of creation order, all distinct and above the threshold.
        const std::uint64_t size = threshold + 1 + static_cast<std::uint64_t>((i * 37) % 150) * 4096;
        sizes.push_back(size);
        tree.file("big/" + std::to_string(i % 7) + "/file" + std::to_string(i) + ".bin", size);
    }
    ScanState state;
    scanToEnd(state, tree.path());

    std::sort(sizes.rbegin(), sizes.rend());
    ASSERT_EQ(state.results()->largeFiles.size(), 100u);
    for (std::size_t i = 0; i < 100; ++i) {
        EXPECT_EQ(state.results()->largeFiles[i].size, sizes[i]) << i;
        EXPECT_TRUE(std::filesystem::is_regular_file(state.results()->largeFiles[i].path))
            << state.results()->largeFiles[i].path;
    }
    EXPECT_EQ(state.filesScanned, 150u);
}

TEST(ScanWorkerTest, AFileWithSeveralHardLinksCountsOnce) {
    FixtureTree tree;
    tree.file("a/data.bin", threshold + 1);
    tree.hardLink("b/same.bin", "a/data.bin");
    tree.hardLink("same-again.bin", "a/data.bin");
    tree.file("b/other.bin", 5);
    ScanState state;
    scanToEnd(state, tree.path());

    EXPECT_EQ(state.filesScanned, 2u);
    EXPECT_EQ(state.bytesScanned, threshold + 6);
    EXPECT_EQ(state.results()->largeFiles.size(), 1u);
    const std::uint64_t inA = childNamed(*state.results()->root, "a")->fileCount;
    const std::uint64_t inB = childNamed(*state.results()->root, "b")->fileCount - 1;
    EXPECT_LE(inA + inB, 1u);
    expectConsistentTotals(state);
}

TEST(ScanWorkerTest, TreesDeeperThanTheOpenFolderLimitScanInFull) {
    // Deep enough that the walk cannot keep a descriptor per level open, with
    // files listed before and after each subfolder.
    constexpr int depth = 300;
    constexpr int filesEach = 4;
    FixtureTree tree;
    tree.chain("deep", "d", depth, filesEach);
    ScanState state;
    scanToEnd(state, tree.path());

    EXPECT_EQ(state.filesScanned, static_cast<std::uint64_t>(depth * filesEach));
    const FolderNode* folder = childNamed(*state.results()->root, "deep");
    int level = 0;
    while (folder != nullptr && (folder = childNamed(*folder, "d")) != nullptr) {
        EXPECT_EQ(folder->fileCount, static_cast<std::uint64_t>((depth - level) * filesEach)) << level;
        ++level;
    }
    EXPECT_EQ(level, depth);
    expectConsistentTotals(state);
}

class BusyScanTest : public testing::Test {
  protected:
    static constexpr int folders = 100;
    static constexpr int filesEach = 200;

    void SetUp() override {
        for (int folder = 0; folder < folders; ++folder) {
            tree.chain(std::string("d").append(std::to_string(folder)), "x", 1, filesEach);
        }
    }

    FixtureTree tree;
};

TEST_F(BusyScanTest, StopDuringAWalkPublishesThePartialResults) {
    ScanState state;
    state.startScan(tree.path());
    while (state.filesScanned == 0 && state.scanning) {
        std::this_thread::yield();
    }
    const std::string during = statusOf(state);
    state.stopScan();

    EXPECT_EQ(during.rfind(tree.pathOf(""), 0), 0u) << during;
    EXPECT_FALSE(state.scanning);
    EXPECT_FALSE(state.stopRequested);
    EXPECT_EQ(statusOf(state), "Scan stopped.");
    EXPECT_GT(state.filesScanned, 0u);
    EXPECT_LT(state.filesScanned, static_cast<std::uint64_t>(folders * filesEach));
    expectConsistentTotals(state);
    expectWellFormed(*state.results()->root);
}

TEST_F(BusyScanTest, StartingWhileAScanRunsDoesNothing) {
    FixtureTree other;
    ScanState state;
    state.startScan(tree.path());
    state.startScan(other.path());
    waitForEnd(state);

    EXPECT_EQ(state.results()->root->path(), tree.path());
    EXPECT_EQ(state.filesScanned, static_cast<std::uint64_t>(folders * filesEach));
}

TEST_F(BusyScanTest, ResettingDuringAScanDiscardsWhatTheStoppedWalkPublished) {
    ScanState state;
    state.startScan(tree.path());
    state.resetResults();

    EXPECT_FALSE(state.scanning);
    EXPECT_EQ(state.results()->root, nullptr);
    EXPECT_EQ(state.filesScanned, 0u);
    EXPECT_EQ(statusOf(state), "");
}

TEST_F(BusyScanTest, TheEndIsAnnouncedOnceScanningIsCleared) {
    ScanState state;
    std::atomic<int> calls{0};
    std::atomic<bool> lastSawEnd{false};
    state.setNewsHandler([&] {
        ++calls;
        lastSawEnd = !state.scanning;
    });
    scanToEnd(state, tree.path()); // joins the worker, so its last announcement has run
    EXPECT_GE(calls, 1);
    EXPECT_TRUE(lastSawEnd);
    EXPECT_NE(state.results()->root, nullptr) << "published before";
}

TEST_F(BusyScanTest, AReplacedNewsHandlerIsNeverCalledAgain) {
    ScanState state;
    std::atomic<int> oldCalls{0};
    std::atomic<int> newCalls{0};
    state.setNewsHandler([&] { ++oldCalls; });
    state.startScan(tree.path());
    while (state.filesScanned == 0 && state.scanning) {
        std::this_thread::yield();
    }
    state.setNewsHandler([&] { ++newCalls; });
    const int oldCallsWhenReplaced = oldCalls;
    waitForEnd(state);
    EXPECT_EQ(oldCalls, oldCallsWhenReplaced);
    EXPECT_GE(newCalls, 1) << "the end at least";

    state.setNewsHandler({});
    scanToEnd(state, tree.path()); // no handler: nothing to call, nothing breaks
    EXPECT_EQ(statusOf(state), "Scan complete!");
}

TEST(ScanWorkerTest, ARootThatCannotBeOpenedGivesAnEmptyFinishedScan) {
    FixtureTree tree;
    ScanState state;
    scanToEnd(state, tree.pathOf("missing"));

    EXPECT_EQ(statusOf(state), "Scan complete!");
    ASSERT_NE(state.results()->root, nullptr);
    EXPECT_EQ(state.results()->root->totalSize, 0u);
    EXPECT_TRUE(state.results()->root->children.empty());
}

} // namespace
