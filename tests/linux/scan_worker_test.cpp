/*
 * Builds real folder trees on disk, runs a ScanState over them and compares what it publishes with
 * numbers known from how each tree was made. The walk runs on a thread of its own, so a test that
 * wants final results goes through scanToEnd or waitForEnd before it reads the root, the category
 * rows, the large files and the counters. Tests of a running scan use BusyScanTest, whose tree is
 * large enough to act on in mid-walk. Tests that depend on missing rights or a thread limit run
 * their body through runUnprivileged and bring their failures back as text.
 */
#include "fixture_tree.h"
#include "scan/scan_state.h"
#include "unprivileged.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/limits.h>
#include <numeric>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// 50 * 1024 * 1024 bytes. It has to equal the limit the scanner applies, because the tests place
// files exactly on it and one byte above it.
constexpr std::uint64_t threshold = 52428800;

// Waits for the running scan to end and joins its thread. A scan that hangs
// aborts the test binary instead of hanging it.
void waitForEnd(ScanState& state) {
    // A steady clock cannot be set back or forward, so a change of the system time neither
    // shortens nor stretches the limit.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (state.scanning) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "the scan did not end\n");
            std::abort();
        }
        std::this_thread::sleep_for(1ms);
    }
    // The flag alone is not enough: the thread may still be finishing after it clears scanning,
    // and the join makes sure that nothing of this scan runs while the test reads its results.
    state.stopScan();
}

// Leaves the second argument of startScan at its default; the test that compares parallel with
// sequential scans passes it explicitly.
void scanToEnd(ScanState& state, const std::string& root) {
    state.startScan(root);
    waitForEnd(state);
}

std::string statusOf(ScanState& state) {
    return state.statusText();
}

// Looks at direct children only and returns null when none has the name, so callers assert on the
// result or test it in their loop condition. The pointer is borrowed from the tree and is valid
// only while that tree is alive.
const FolderNode* childNamed(const FolderNode& folder, const std::string& name) {
    for (const auto& child : folder.children) {
        if (child->name == name) {
            return child.get();
        }
    }
    return nullptr;
}

// The start value fixes the type in which accumulate adds. A plain 0 would add in int, and two
// files a little above the threshold already take more than 100,000,000 of its range.
std::uint64_t sum(const std::array<std::uint64_t, categoryCount>& values) {
    return std::accumulate(values.begin(), values.end(), std::uint64_t{0});
}

// The published rows, counters and root agree with each other.
void expectConsistentTotals(ScanState& state) {
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
    // Adds up the rows independently of the counters, so a file that reached a counter but no
    // category, or the reverse, makes the two sides differ.
    for (const auto& [id, row] : state.results()->categories) {
        bytes += row.totalSize;
        files += row.fileCount;
        EXPECT_EQ(state.results()->root->categorySize[static_cast<int>(id)], row.totalSize);
    }
    EXPECT_EQ(bytes, state.bytesScanned);
    EXPECT_EQ(files, state.filesScanned);
    ASSERT_NE(state.results()->root, nullptr);
    EXPECT_EQ(state.results()->root->totalSize, state.bytesScanned);
    EXPECT_EQ(state.results()->root->fileCount, state.filesScanned);
}

// Every folder's totals are the sum of its own files' and its children's,
// its categories add up to its total, and each child points back to it.
void expectWellFormed(const FolderNode& folder) {
    EXPECT_EQ(sum(folder.categorySize), folder.totalSize) << folder.path();
    // A node stores only cumulative totals, not the share of the files directly inside it, so the
    // children's sums can serve only as a lower bound below.
    std::uint64_t childrenSize = 0;
    std::uint64_t childrenFiles = 0;
    for (const auto& child : folder.children) {
        EXPECT_EQ(child->parent, &folder) << child->path();
        childrenSize += child->totalSize;
        childrenFiles += child->fileCount;
        // Recurses once per level and so uses stack in proportion to the depth. The test with
        // 100,000 nested folders walks its tree in a loop instead.
        expectWellFormed(*child);
    }
    // Equality holds only for a folder without counted files of its own. With a 10-byte file next
    // to a child of 100 bytes, the folder has 110 against the children's 100.
    EXPECT_GE(folder.totalSize, childrenSize) << folder.path();
    EXPECT_GE(folder.fileCount, childrenFiles) << folder.path();
}

TEST(ScanWorkerTest, AnEmptyRootGivesTheRootAloneWithZeroTotals) {
    FixtureTree tree;
    ScanState state;
    scanToEnd(state, tree.path());

    EXPECT_EQ(statusOf(state), "Scan complete!");
    EXPECT_FALSE(state.scanning);
    ASSERT_NE(state.results()->root, nullptr);
    // The root's name is the whole path that was scanned, whereas a folder below it holds just its
    // last component, as the check on "c" in a later test shows.
    EXPECT_EQ(state.results()->root->name, tree.path());
    EXPECT_EQ(state.results()->root->path(), tree.path());
    EXPECT_EQ(state.results()->root->parent, nullptr);
    EXPECT_TRUE(state.results()->root->children.empty());
    EXPECT_EQ(state.results()->root->totalSize, 0u);
    EXPECT_EQ(state.filesScanned, 0u);
    EXPECT_TRUE(state.results()->largeFiles.empty());
    // Each category has a row even when nothing was counted in it, so readers can look up a
    // category without testing for its presence.
    ASSERT_EQ(state.results()->categories.size(), 5u);
    for (const auto& [id, row] : state.results()->categories) {
        EXPECT_EQ(row.label, categoryLabel(id));
        EXPECT_EQ(row.totalSize, 0u);
        EXPECT_EQ(row.fileCount, 0u);
    }
}

// Puts 18 files of distinct sizes in one folder and expects each under the category of the text
// after its last dot, compared without regard to case.
TEST(ScanWorkerTest, FilesCountByTheirLowerCasedLastExtension) {
    struct File {
        const char* name;
        CategoryId category;
    };
    // The Other entries are the near misses: ppt beside pptx, jpe beside jpeg, a leading dot, a
    // trailing dot, no dot at all, and archive.tmp.zip, where an inner extension that would be
    // junk must not count.
    const File files[] = {
        {"setup.exe", CategoryId::Application}, {"SETUP2.EXE", CategoryId::Application},
        {"lib.Dll", CategoryId::Application},   {"REPORT.PDF", CategoryId::Document},
        {"report.pdf", CategoryId::Document},   {"slides.pptx", CategoryId::Document},
        {"photo.JPEG", CategoryId::Media},      {"song.Mp3", CategoryId::Media},
        {"x.cache", CategoryId::Junk},          {"y.TEMP", CategoryId::Junk},
        {"slides.ppt", CategoryId::Other},      {"backup.tar.gz", CategoryId::Other},
        {".bashrc", CategoryId::Other},         {"noextension", CategoryId::Other},
        {"ends-in-dot.", CategoryId::Other},    {"photo.jpe", CategoryId::Other},
        {"archive.tmp.zip", CategoryId::Other}, {"very.longextension", CategoryId::Other},
    };
    FixtureTree tree;
    std::array<std::uint64_t, categoryCount> expectedSize{};
    std::array<std::uint64_t, categoryCount> expectedCount{};
    std::uint64_t size = 1;
    for (const auto& file : files) {
        tree.file(std::string("sub/") + file.name, size);
        // The sizes run 1, 2, 4 and so on, so Application expects 1 + 2 + 4 = 7, Document 8 + 16 +
        // 32 = 56, Media 64 + 128 = 192 and Junk 256 + 512 = 768. A wrong sum shows in its bits
        // which file moved.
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
    // All files lie in this one folder, so its own category sizes must equal those of the whole
    // scan.
    EXPECT_EQ(sub->categorySize, expectedSize);
    expectConsistentTotals(state);
}

TEST(ScanWorkerTest, FoldersHoldCumulativeTotalsInWalkOrderWithParentLinks) {
    FixtureTree tree;
    // Each file's size is a different power of ten, so a total reads as a list of the files in it:
    // 11100 for "a" means one.mp4, two.log and three.exe, but not top.txt.
    tree.file("top.txt", 10);
    tree.file("a/one.mp4", 100);
    tree.file("a/b/two.log", 1000);
    tree.file("a/b/c/three.exe", 10000);
    tree.folder("a/empty");
    // Twelve siblings make the order telling: sorted by name, d10 and d11 would stand between d1
    // and d2, unlike the order in which they are created.
    for (int i = 0; i < 12; ++i) {
        tree.file("many/d" + std::to_string(i) + "/f.bin", 1);
    }
    ScanState state;
    scanToEnd(state, tree.path());

    const FolderNode& root = *state.results()->root;
    expectWellFormed(root);
    expectConsistentTotals(state);
    // 10 + 100 + 1000 + 10000 for the named files, plus 12 one-byte files under "many", which also
    // makes 4 + 12 = 16 files.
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
    // Climbs from c over b to the very node found from above, which proves that the parent links
    // lead through the same objects as the children lists.
    EXPECT_EQ(c->parent->parent, a);
    const FolderNode* empty = childNamed(*a, "empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->totalSize, 0u);

    // Children keep the order in which the file system lists them.
    std::vector<std::string> listed;
    // The iterator promises no particular order, so the expectation is read from the folder
    // itself, which does not change between the scan and this listing.
    for (const auto& entry : std::filesystem::directory_iterator(tree.pathOf("many"))) {
        listed.push_back(entry.path().filename().string());
    }
    std::vector<std::string> walked;
    for (const auto& child : childNamed(root, "many")->children) {
        walked.push_back(child->name);
    }
    EXPECT_EQ(walked, listed);
}

// The limit is exclusive: a file of exactly 52428800 bytes is counted but not listed, and one of
// 52428801 bytes is both. The upper-case extension shows that the list uses the same category rule
// as the totals.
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

// Makes 150 files above the threshold, so 50 of them have to be dropped, and checks that these are
// the smallest.
TEST(ScanWorkerTest, TheHundredLargestOfManyLargeFilesAreKeptLargestFirst) {
    FixtureTree tree;
    std::vector<std::uint64_t> sizes;
    for (int i = 0; i < 150; ++i) {
        // Sizes spread out of creation order, all distinct and above the threshold.
        const std::uint64_t size = threshold + 1 + static_cast<std::uint64_t>((i * 37) % 150) * 4096;
        // 37 and 150 share no factor, so (i * 37) % 150 takes each value from 0 to 149 once: i = 1
        // gives 37, i = 4 gives 148 and i = 5 gives 35. The kept files are those with the values
        // 149 down to 50.
        sizes.push_back(size);
        tree.file("big/" + std::to_string(i % 7) + "/file" + std::to_string(i) + ".bin", size);
    }
    ScanState state;
    scanToEnd(state, tree.path());

    // Sorting through reverse iterators puts the largest size first, the order in which the scan
    // must list its files.
    std::sort(sizes.rbegin(), sizes.rend());
    ASSERT_EQ(state.results()->largeFiles.size(), 100u);
    for (std::size_t i = 0; i < 100; ++i) {
        EXPECT_EQ(state.results()->largeFiles[i].size, sizes[i]) << i;
        EXPECT_TRUE(std::filesystem::is_regular_file(state.results()->largeFiles[i].path))
            << state.results()->largeFiles[i].path;
    }
    // The cut to 100 concerns the list alone; the dropped files still count in the totals.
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
    // The linked file once, threshold + 1, and other.bin with 5 bytes. Counting each name would
    // give three times the first figure.
    EXPECT_EQ(state.bytesScanned, threshold + 6);
    EXPECT_EQ(state.results()->largeFiles.size(), 1u);
    const std::uint64_t inA = childNamed(*state.results()->root, "a")->fileCount;
    // The 1 taken off is other.bin, which always counts in "b". What remains is 1 if the linked
    // file was counted there and 0 if not.
    const std::uint64_t inB = childNamed(*state.results()->root, "b")->fileCount - 1;
    // Which of the three names is counted depends on the listing order, so the sum is 1 when it is
    // the one in "a" or "b" and 0 when it is the one directly in the root.
    EXPECT_LE(inA + inB, 1u);
    expectConsistentTotals(state);
}

TEST(ScanWorkerTest, LinksToFoldersAreEmptyFoldersAndLinksToFilesCountNothing) {
    FixtureTree tree;
    tree.file("real/file.txt", 1000);
    tree.symlink("to-folder", "real");
    tree.symlink("to-file.txt", "real/file.txt");
    tree.symlink("dangling", "does-not-exist");
    tree.symlink("loop-a", "loop-b");
    tree.symlink("loop-b", "loop-a");
    // Following this link would lead back into the same folder without end, and following the one
    // to "/" would leave the tree and count the whole system.
    tree.symlink("real/to-itself", ".");
    tree.symlink("to-root", "/");
    ScanState state;
    scanToEnd(state, tree.path());

    EXPECT_EQ(statusOf(state), "Scan complete!");
    EXPECT_EQ(state.filesScanned, 1u) << "the file once, by its own name";
    EXPECT_EQ(state.bytesScanned, 1000u);
    EXPECT_EQ(state.results()->categories.at(CategoryId::Document).fileCount, 1u);
    for (const auto* name : {"to-folder", "to-root"}) {
        const FolderNode* link = childNamed(*state.results()->root, name);
        ASSERT_NE(link, nullptr) << name;
        EXPECT_EQ(link->totalSize, 0u);
        EXPECT_TRUE(link->children.empty());
    }
    const FolderNode* real = childNamed(*state.results()->root, "real");
    EXPECT_EQ(real->totalSize, 1000u);
    // Just the link to a folder becomes a child node. The regular file beside it shows in the
    // totals only.
    ASSERT_EQ(real->children.size(), 1u);
    EXPECT_EQ(real->children[0]->name, "to-itself");
    EXPECT_TRUE(real->children[0]->children.empty());
    EXPECT_EQ(childNamed(*state.results()->root, "dangling"), nullptr);
    expectConsistentTotals(state);
}

TEST(ScanWorkerTest, SpecialFilesAreNeverOpenedAndCountNothing) {
    FixtureTree tree;
    // Opening a fifo for reading normally blocks until a writer comes, so a walk that opened it
    // would hang and waitForEnd would abort the run.
    tree.fifo("pipe");
    tree.socket("sock");
    tree.symlink("to-pipe", "pipe");
    tree.file("plain.txt", 7);
    // Needs the privilege to make device nodes; without it the other kinds still stand.
    ::mknod(tree.pathOf("null-device").c_str(), S_IFCHR | 0666, ::makedev(1, 3));
    ScanState state;
    scanToEnd(state, tree.path());

    EXPECT_EQ(statusOf(state), "Scan complete!");
    EXPECT_EQ(state.filesScanned, 1u);
    EXPECT_EQ(state.bytesScanned, 7u);
    // Neither the special files nor the link to one of them may appear as a folder.
    EXPECT_TRUE(state.results()->root->children.empty());
}

TEST(ScanWorkerTest, MountPointsAreFoldersWithZeroTotalsAndAreNotEntered) {
    FixtureTree tree;
    tree.folder("mnt");
    tree.file("outside.txt", 3);
    if (::mount("quarvel-test", tree.pathOf("mnt").c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "no privilege to mount a file system here";
    }
    // Written after the mount, so it lies in the mounted file system. Had it been made before, the
    // mount would hide it and the zero totals below would prove nothing.
    tree.file("mnt/inside.txt", 100);
    tree.folder("mnt/deeper");
    ScanState state;
    // No assertion stands between the mount and the unmount, since a failing ASSERT returns from
    // the test and would leave the file system mounted.
    scanToEnd(state, tree.path());
    ::umount(tree.pathOf("mnt").c_str());

    const FolderNode* mounted = childNamed(*state.results()->root, "mnt");
    ASSERT_NE(mounted, nullptr);
    EXPECT_EQ(mounted->totalSize, 0u);
    EXPECT_TRUE(mounted->children.empty());
    EXPECT_FALSE(mounted->unreadable) << "left out on purpose, not for want of rights";
    EXPECT_EQ(state.results()->unreadableFolders, 0u);
    EXPECT_EQ(state.filesScanned, 1u);
    EXPECT_EQ(state.bytesScanned, 3u);
}

TEST(ScanWorkerTest, PathsLongerThanPathMaxScanInFull) {
    FixtureTree tree;
    const std::string name(200, 'n');
    // Makes 25 nested folders with one file each and a large one in the innermost. Each level adds
    // 201 characters with its slash, 5025 in all, while PATH_MAX is 4096, so the walk cannot reach
    // the end with one full path per system call.
    const std::string deepest = tree.chain("long", name, 25, 1, threshold + 1);
    ASSERT_GT(deepest.size(), static_cast<std::size_t>(PATH_MAX));
    ScanState state;
    scanToEnd(state, tree.path());

    EXPECT_EQ(statusOf(state), "Scan complete!");
    EXPECT_EQ(state.filesScanned, 26u);
    const FolderNode* folder = childNamed(*childNamed(*state.results()->root, "long"), name);
    // Goes down 24 times from the first long-named folder to the 25th. The count falls by one file
    // per level, from 26 to 3, and the innermost folder then has 2: its own file and deepest.bin.
    for (int level = 0; level < 24 && folder != nullptr; ++level) {
        EXPECT_EQ(folder->fileCount, static_cast<std::uint64_t>(26 - level)) << level;
        folder = childNamed(*folder, name);
    }
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->path(), deepest);
    EXPECT_EQ(folder->fileCount, 2u);
    ASSERT_EQ(state.results()->largeFiles.size(), 1u);
    EXPECT_EQ(state.results()->largeFiles[0].path, deepest + "/deepest.bin");
    expectWellFormed(*state.results()->root);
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
    // The assignment in the condition steps down one level, and the loop ends when a folder has no
    // child "d". Counts fall by four per level, from 1200 in the first "d" to 4 in the last.
    while (folder != nullptr && (folder = childNamed(*folder, "d")) != nullptr) {
        EXPECT_EQ(folder->fileCount, static_cast<std::uint64_t>((depth - level) * filesEach)) << level;
        ++level;
    }
    // A walk that gave up part of the way down would end the loop early without failing a check
    // inside it, so the number of levels is checked as well.
    EXPECT_EQ(level, depth);
    expectConsistentTotals(state);
}

// At this depth, recursion by folder could exhaust the stack, both in the walk and when the nodes
// are destroyed, so the test covers scanning and freeing.
TEST(ScanWorkerTest, AHundredThousandNestedFoldersScanAndAreFreed) {
    constexpr int depth = 100000;
    FixtureTree tree;
    tree.chain("deep", "d", depth, 0, threshold + 1);
    ScanState state;
    scanToEnd(state, tree.path());

    // A weak pointer shows whether the tree still exists without keeping it alive.
    std::weak_ptr<FolderNode> kept;
    {
        // The block limits the life of this handle. If it lived on, it would own the tree past the
        // reset and the pointer below could not expire.
        const auto results = state.results();
        ASSERT_EQ(results->largeFiles.size(), 1u);
        const FolderNode* folder = childNamed(*results->root, "deep");
        int level = 0;
        while (folder != nullptr && (folder = childNamed(*folder, "d")) != nullptr) {
            ++level;
            // The path here has about 200,000 characters, so it is built and compared once, at the
            // innermost folder, and not at each level.
            if (level == depth) {
                EXPECT_EQ(folder->fileCount, 1u);
                EXPECT_EQ(folder->path() + "/",
                          results->largeFiles[0].path.substr(0, results->largeFiles[0].path.rfind('/') + 1));
            }
        }
        EXPECT_EQ(level, depth);
        EXPECT_EQ(results->root->fileCount, 1u);
        kept = results->root;
    }
    state.resetResults();
    // The tree need not be gone when resetResults returns, so expiry is checked only after the
    // pending releases are done.
    state.waitForReleases();
    EXPECT_TRUE(kept.expired());
}

// Everything a scan publishes, compared field by field with another scan's.
void expectSameFolders(const FolderNode& expected, const FolderNode& got) {
    // Pairs still to be compared wait on an explicit stack, so the depth of the trees does not use
    // up the call stack.
    std::vector<std::pair<const FolderNode*, const FolderNode*>> pairs{{&expected, &got}};
    while (!pairs.empty()) {
        // The pair is copied out, because a reference into the vector would dangle after pop_back.
        const auto [a, b] = pairs.back();
        pairs.pop_back();
        const std::string where = a->path();
        ASSERT_EQ(a->name, b->name) << where;
        EXPECT_EQ(a->path(), b->path());
        EXPECT_EQ(a->totalSize, b->totalSize) << where;
        EXPECT_EQ(a->fileCount, b->fileCount) << where;
        EXPECT_EQ(a->categorySize, b->categorySize) << where;
        EXPECT_EQ(a->unreadable, b->unreadable) << where;
        // Must stop the comparison when it fails, since the loop below uses one index for both
        // lists. ASSERT returns from this helper only, so the caller has to look for failures
        // itself.
        ASSERT_EQ(a->children.size(), b->children.size()) << where;
        for (std::size_t i = 0; i < a->children.size(); ++i) {
            EXPECT_EQ(b->children[i]->parent, b) << where;
            pairs.push_back({a->children[i].get(), b->children[i].get()});
        }
    }
}

// The path of the first entry named `one` or `other` in a depth-first walk
// that takes each folder's entries in the order the file system lists them.
std::string firstInPreOrder(const std::string& folder, const std::string& one, const std::string& other) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        // A folder that cannot be opened gives the same empty result as one without a match, and
        // the search goes on with the next entry.
        return {};
    }
    std::string found;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        const std::string path = folder + "/" + name;
        if (name == one || name == other) {
            found = path;
        } else if (entry->d_type == DT_DIR && name != "." && name != "..") {
            found = firstInPreOrder(path, one, other);
        }
        if (!found.empty()) {
            // Leaves the loop instead of returning, so that the listing is closed on this path
            // too.
            break;
        }
    }
    ::closedir(listing);
    return found;
}

// Scans one tree with a single worker, then 25 times with several, and demands the same totals,
// the same lists in the same order and the same folders, whatever the timing of the threads.
TEST(ScanWorkerTest, ParallelScansPublishExactlyWhatASequentialScanDoes) {
    FixtureTree tree;
    for (int top = 0; top < 6; ++top) {
        const std::string folder = std::string("t").append(std::to_string(top));
        for (int inner = 0; inner < 5; ++inner) {
            const std::string sub = std::string(folder).append("/s").append(std::to_string(inner));
            tree.file(sub + "/doc.pdf", 1000 + top);
            tree.file(sub + "/clip.MP4", 2000 + inner);
            tree.file(sub + "/leaf/x.log", 10);
            // Equal sizes everywhere: their order comes from their paths alone.
            tree.file(sub + "/big.bin", threshold + 1 + (inner % 2));
        }
        tree.chain(folder + "/deep", "d", 70, 1);
    }
    // Names of one file in many folders: it counts under the first in pre-order.
    tree.file("t5/s4/shared.bin", threshold + 7);
    for (const char* name : {"t0/s0/link.bin", "t3/link.bin", "t1/s2/leaf/link.bin", "link.bin"}) {
        tree.hardLink(name, "t5/s4/shared.bin");
    }
    tree.symlink("t2/to-t0", "../t0");
    ScanState state;
    state.startScan(tree.path(), 1);
    waitForEnd(state);
    // This handle keeps the first results alive while later scans publish their own. The counters
    // belong to the state and change with each scan, so they are copied.
    const auto sequential = state.results();
    const std::uint64_t files = state.filesScanned;
    const std::uint64_t bytes = state.bytesScanned;
    // The largest file, under the first of its names in the file system's own order.
    ASSERT_FALSE(sequential->largeFiles.empty());
    EXPECT_EQ(sequential->largeFiles[0].path, firstInPreOrder(tree.path(), "shared.bin", "link.bin"));

    for (int run = 0; run < 25; ++run) {
        // The count runs through 2 to 8 and starts again: run 0 uses 2, run 6 uses 8 and run 7
        // uses 2.
        state.startScan(tree.path(), 2 + run % 7);
        waitForEnd(state);
        const auto parallel = state.results();
        EXPECT_EQ(state.filesScanned, files) << run;
        EXPECT_EQ(state.bytesScanned, bytes) << run;
        EXPECT_EQ(statusOf(state), "Scan complete!");
        EXPECT_EQ(parallel->unreadableFolders, sequential->unreadableFolders);
        for (const auto& [id, row] : sequential->categories) {
            EXPECT_EQ(parallel->categories.at(id).totalSize, row.totalSize) << run;
            EXPECT_EQ(parallel->categories.at(id).fileCount, row.fileCount) << run;
        }
        ASSERT_EQ(parallel->largeFiles.size(), sequential->largeFiles.size());
        for (std::size_t i = 0; i < sequential->largeFiles.size(); ++i) {
            EXPECT_EQ(parallel->largeFiles[i].path, sequential->largeFiles[i].path) << run << " " << i;
            EXPECT_EQ(parallel->largeFiles[i].size, sequential->largeFiles[i].size);
            EXPECT_EQ(parallel->largeFiles[i].category, sequential->largeFiles[i].category);
        }
        expectSameFolders(*sequential->root, *parallel->root);
        // Stops at the first run that differs, including failures noted inside expectSameFolders,
        // so that one fault does not repeat its messages for the remaining runs.
        if (HasFailure()) {
            break;
        }
    }
}

TEST(ScanWorkerTest, FoldersThatCannotBeOpenedOrEnteredAreSkippedAndTheWalkGoesOn) {
    FixtureTree tree;
    tree.file("locked/hidden.txt", 100);
    tree.file("list-only/unreadable.txt", 1000);
    tree.file("list-only/sub/deeper.txt", 10000);
    tree.file("open/seen.txt", 5);
    tree.file("top.txt", 2);
    // The modes change only after the files exist, since an ordinary user could no longer create
    // anything in these folders. Mode 0000 forbids both listing and entering.
    tree.setMode("locked", 0000);
    // Read without execute permission lets the walk list the names but not reach what they stand
    // for, so "sub" appears as an empty folder and the file's size stays unknown.
    tree.setMode("list-only", 0444);
    const std::string root = tree.path();

    // Root passes over folder modes, so the body must run as another user. It gathers its failures
    // in a text, which the test compares afterwards; a result without a value means that it could
    // not run, and the test skips.
    const auto failures = runUnprivileged([&root] {
        Failures f;
        ScanState state;
        scanToEnd(state, root);
        f.expect(statusOf(state) == "Scan complete!", "status: " + statusOf(state));
        // Only open/seen.txt with 5 bytes and top.txt with 2 can be reached, which gives 2 files
        // and 7 bytes.
        f.expect(state.filesScanned == 2, "files: " + std::to_string(state.filesScanned));
        f.expect(state.bytesScanned == 7, "bytes: " + std::to_string(state.bytesScanned));
        const FolderNode* locked = childNamed(*state.results()->root, "locked");
        f.expect(locked != nullptr && locked->totalSize == 0 && locked->children.empty(), "locked folder");
        const FolderNode* listOnly = childNamed(*state.results()->root, "list-only");
        f.expect(listOnly != nullptr && listOnly->totalSize == 0, "list-only folder");
        if (listOnly != nullptr) {
            const FolderNode* sub = childNamed(*listOnly, "sub");
            f.expect(sub != nullptr && sub->totalSize == 0 && sub->children.empty(), "list-only/sub");
        }
        const FolderNode* open = childNamed(*state.results()->root, "open");
        f.expect(open != nullptr && open->totalSize == 5, "open folder");
        return f.text;
    });
    if (!failures) {
        GTEST_SKIP() << "cannot run as an unprivileged user, and root may open every folder";
    }
    EXPECT_EQ(*failures, "");
}

TEST(ScanWorkerTest, AThreadThatCannotStartLeavesNoScanRunningAndSaysSo) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "lowering the thread limit needs a child process that root can move to another user";
    }
    FixtureTree tree;
    const std::string root = tree.path();
    const auto failures = runUnprivileged([&root] {
        Failures f;
        // Sets the soft and the hard limit to 0. An unprivileged process cannot raise a hard limit
        // again, so this belongs in the separate process and not in the one that runs the other
        // tests.
        const rlimit none{0, 0};
        if (::setrlimit(RLIMIT_NPROC, &none) != 0) {
            return std::string("setrlimit failed");
        }
        ScanState state;
        state.startScan(root);
        // Read directly after startScan, without waiting: a failed start must already be settled
        // when the call returns, as no thread exists that could clear the flag later.
        f.expect(!state.scanning, "still scanning");
        f.expect(statusOf(state) == scanThreadFailedText, "status: " + statusOf(state));
        f.expect(state.results()->root == nullptr, "a root was published");
        // Must return even though there is no thread to join.
        state.stopScan();
        return f.text;
    });
    if (!failures) {
        GTEST_SKIP() << "cannot run as an unprivileged user, whose thread limit applies";
    }
    EXPECT_EQ(*failures, "");
}

// Gives each test its own tree of 100 * 200 = 20,000 files, enough work that a scan is still under
// way when the test stops it, resets it or swaps its handler.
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
    // Waits for the first counted file, so that the stop falls inside the walk. The second
    // condition ends the loop if the scan finishes without counting one.
    while (state.filesScanned == 0 && state.scanning) {
        std::this_thread::yield();
    }
    // Has to be read before stopScan, which replaces the running scan's path with the final text.
    const std::string during = statusOf(state);
    state.stopScan();

    // With start position 0, rfind can match only at the beginning, so this tests that the status
    // starts with a path below the root.
    EXPECT_EQ(during.rfind(tree.path() + "/", 0), 0u) << during;
    EXPECT_FALSE(state.scanning);
    EXPECT_FALSE(state.stopRequested);
    EXPECT_EQ(statusOf(state), "Scan stopped.");
    EXPECT_GT(state.filesScanned, 0u);
    // Fewer than all 20,000 files proves that the walk was cut short, and the checks below show
    // that partial totals still agree with each other.
    EXPECT_LT(state.filesScanned, static_cast<std::uint64_t>(folders * filesEach));
    expectConsistentTotals(state);
    expectWellFormed(*state.results()->root);
}

TEST_F(BusyScanTest, StartingWhileAScanRunsDoesNothing) {
    FixtureTree other;
    ScanState state;
    state.startScan(tree.path());
    // Comes at once, so the first call must already have marked the scan as running. If the second
    // took over, the root would be the empty tree with no files.
    state.startScan(other.path());
    waitForEnd(state);

    EXPECT_EQ(state.results()->root->path(), tree.path());
    EXPECT_EQ(state.filesScanned, static_cast<std::uint64_t>(folders * filesEach));
}

TEST_F(BusyScanTest, ResettingDuringAScanDiscardsWhatTheStoppedWalkPublished) {
    ScanState state;
    state.startScan(tree.path());
    // No wait before or after: resetResults itself has to end the walk, and only then clear, or
    // the stopped walk would publish its partial results into the cleared state.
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
        // Overwritten by each call, so the final value tells what the last one saw. If the end
        // were announced before scanning was cleared, it would remain false.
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
    // Read after the swap has returned. A call to the old handler still in progress at that point
    // would raise the count later and fail the comparison below, so setNewsHandler must not return
    // before such a call is over.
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
    // Nothing is created under this name. The scan still ends normally and publishes a root node
    // with zero totals, so a null root is not how a reader learns of the failure.
    scanToEnd(state, tree.pathOf("missing"));

    EXPECT_EQ(statusOf(state), "Scan complete!");
    ASSERT_NE(state.results()->root, nullptr);
    EXPECT_EQ(state.results()->root->totalSize, 0u);
    EXPECT_TRUE(state.results()->root->children.empty());
}

} // namespace
