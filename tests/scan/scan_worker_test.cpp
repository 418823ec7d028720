// The scan on what every platform has: built and run on Linux and, under
// Wine, on Windows. Names and cases hold on case-insensitive file systems too.
#include "fixture_tree.h"
#include "platform/directory_walk.h"
#include "scan_helpers.h"
#include "scan_waiting.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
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
    // The root's name is the whole path the scan was given, so name and path() agree here, while a
    // folder further down is named by its last component alone.
    EXPECT_EQ(state.results()->root->name, tree.path());
    EXPECT_EQ(state.results()->root->path(), tree.path());
    EXPECT_EQ(state.results()->root->parent, nullptr);
    EXPECT_TRUE(state.results()->root->children.empty());
    EXPECT_EQ(state.results()->root->totalSize, 0u);
    EXPECT_EQ(state.progress().filesScanned, 0u);
    EXPECT_TRUE(state.results()->largeFiles.empty());
    // The rows are there even when nothing was counted: a category without files has a zero row,
    // not a missing one.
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
    // The expected table is built while the files are made. The first three files, all
    // applications, have sizes 1, 2 and 4, so that row must come to 7 bytes and 3 files; the next
    // three are documents of 8, 16 and 32 bytes, which gives 56.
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
    // A folder's totals take in its subfolders, so the file in sub/lower counts here too and the
    // whole expected table applies to `sub`.
    EXPECT_EQ(sub->categorySize, expectedSize);
    ASSERT_FALSE(sub->files.empty());
    std::map<std::string, CategoryId> recorded;
    // Positions come from next(), not from adding one, and run until end(). The loop is entered
    // only after the check that there are records at all.
    for (std::size_t at = 0; at < sub->files.end(); at = sub->files.next(at)) {
        recorded[std::string(sub->files.at(at).name)] = sub->files.at(at).category;
    }
    for (const auto& file : files) {
        // Windows drops a name's last dot.
        if (const std::string_view name = file.name; name.find('/') == name.npos && !name.ends_with('.')) {
            // The check has to come before the lookup: operator[] would add a missing name with a
            // default category and so hide that its record is absent. Names with a '/' are passed
            // over because their records belong to the subfolder, not to `sub`.
            ASSERT_TRUE(recorded.contains(file.name)) << file.name;
            EXPECT_EQ(recorded[file.name], file.category) << file.name;
        }
    }
    expectConsistentTotals(state);
}

TEST(ScanWorkerTest, FoldersHoldCumulativeTotalsInWalkOrderWithParentLinks) {
    FixtureTree tree;
    tree.file("top.txt", 10);
    tree.file("a/one.mp4", 100);
    tree.file("a/b/two.log", 1000);
    tree.file("a/b/c/three.exe", 10000);
    tree.folder("a/empty");
    // With twelve folders, name order (d0, d1, d10, d11, d2) differs from creation order, so the
    // comparison at the end can tell a sorted list from one in the file system's order.
    for (int i = 0; i < 12; ++i) {
        tree.file("many/d" + std::to_string(i) + "/f.bin", 1);
    }
    ScanState state;
    scanToEnd(state, tree.path());

    const FolderNode& root = *state.results()->root;
    expectWellFormed(root);
    expectConsistentTotals(state);
    // The total is 10 + 100 + 1000 + 10000 bytes plus 12 files of one byte, 11122 in all, and the
    // count is 4 + 12 = 16. Each size is a different power of ten, so a missing file shows as a
    // missing digit.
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
    // Compared by address: the links up from c through b must reach the very node found from the
    // root downwards.
    EXPECT_EQ(c->parent->parent, a);
    const FolderNode* empty = childNamed(*a, "empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->totalSize, 0u);

    // Children keep the order in which the file system lists them.
    std::vector<std::string> listed;
    // Nothing touches the folder between the scan and this listing, so the second reading serves
    // as the reference for the order of the children.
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
    // The seven sizes run from 1000 to 4000 in steps of 500 and add up to 17500. As no two are
    // equal, a file credited to the wrong folder shows in that folder's total.
    std::uint64_t size = 1000;
    std::uint64_t total = 0;
    for (const std::string& name : names) {
        tree.file(name + "/" + name + ".txt", size);
        total += size;
        size += 500;
    }
    ScanState state;
    scanToEnd(state, tree.path());

    EXPECT_EQ(state.progress().filesScanned, names.size());
    EXPECT_EQ(state.progress().bytesScanned, total);
    // Starting again at 1000 replays the sequence used when the files were made, so each name
    // meets its own size.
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
    // The target lies inside the scanned tree, so its two files are met through `real` anyway:
    // 1000 + 10 = 1010 bytes, with nothing added by way of the link.
    tree.symlink("to-folder", tree.pathOf("real"));
    tree.folder("empty");
    ScanState state;
    scanToEnd(state, tree.path());

    EXPECT_EQ(state.progress().filesScanned, 2u);
    EXPECT_EQ(state.progress().bytesScanned, 1010u);
    const FolderNode* link = childNamed(*state.results()->root, "to-folder");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->totalSize, 0u);
    EXPECT_TRUE(link->children.empty());
    EXPECT_EQ(link->kind, FolderKind::Link) << "told apart from an empty folder";
    EXPECT_FALSE(link->unreadable);
    for (const char* name : {"real", "empty"}) {
        const FolderNode* folder = childNamed(*state.results()->root, name);
        ASSERT_NE(folder, nullptr) << name;
        EXPECT_EQ(folder->kind, FolderKind::Folder) << name;
    }
    EXPECT_EQ(state.results()->root->kind, FolderKind::Folder);
    expectConsistentTotals(state);
}

TEST(ScanWorkerTest, OnlyFilesAboveTheThresholdAreLargeFiles) {
    FixtureTree tree;
    // The limit is exclusive: a file of exactly 52428800 bytes is not large, and one byte more
    // makes it so. Both still count in the scanned bytes, which is why the last check expects
    // twice the threshold plus one.
    tree.file("exactly.mkv", threshold);
    tree.file("dir/above.MKV", threshold + 1);
    ScanState state;
    scanToEnd(state, tree.path());

    ASSERT_EQ(state.results()->largeFiles.size(), 1u);
    EXPECT_EQ(state.results()->largeFiles[0].path, tree.pathOf("dir/above.MKV"));
    EXPECT_EQ(state.results()->largeFiles[0].size, threshold + 1);
    EXPECT_EQ(state.results()->largeFiles[0].category, CategoryId::Media);
    EXPECT_EQ(state.progress().bytesScanned, 2 * threshold + 1);
}

TEST(ScanWorkerTest, TheHundredLargestOfManyLargeFilesAreKeptLargestFirst) {
    FixtureTree tree;
    std::vector<std::uint64_t> sizes;
    // As 37 and 150 share no factor, i * 37 % 150 takes each value from 0 to 149 once: i = 4 gives
    // 148 and i = 5 gives 35. The files are also spread over seven folders, so neither creation
    // order nor folder order is size order.
    for (int i = 0; i < 150; ++i) {
        // Sizes spread out of creation order, all distinct and above the threshold.
        const std::uint64_t size = threshold + 1 + static_cast<std::uint64_t>((i * 37) % 150) * 4096;
        sizes.push_back(size);
        tree.file("big/" + std::to_string(i % 7) + "/file" + std::to_string(i) + ".bin", size);
    }
    ScanState state;
    scanToEnd(state, tree.path());

    // Sorting through reverse iterators leaves the vector in descending order, so its first
    // hundred entries are the sizes expected in the list, rank by rank.
    std::sort(sizes.rbegin(), sizes.rend());
    ASSERT_EQ(state.results()->largeFiles.size(), 100u);
    for (std::size_t i = 0; i < 100; ++i) {
        EXPECT_EQ(state.results()->largeFiles[i].size, sizes[i]) << i;
        EXPECT_TRUE(std::filesystem::is_regular_file(state.results()->largeFiles[i].path))
            << state.results()->largeFiles[i].path;
    }
    // The fifty smallest drop out of the large file list only; they still count as scanned files.
    EXPECT_EQ(state.progress().filesScanned, 150u);
}

// The names of the file records kept for a folder, in their order.
std::vector<std::string> recordNames(const FolderNode& folder) {
    // The names come in record order, which follows the walk; callers that compare two folders or
    // expect fixed names sort them first. The check for an empty store comes before any use of
    // positions.
    std::vector<std::string> names;
    if (!folder.files.empty()) {
        for (std::size_t at = 0; at < folder.files.end(); at = folder.files.next(at)) {
            names.emplace_back(folder.files.at(at).name);
        }
    }
    return names;
}

TEST(ScanWorkerTest, AFileWithSeveralHardLinksCountsOnce) {
    FixtureTree tree;
    // This file has three names, one of them in the root, and is above the threshold; the small
    // file further down has two names, in a and b only. Either may count under any of its names,
    // so the checks below ask how often a file counts, not where.
    tree.file("a/data.bin", threshold + 1);
    tree.hardLink("b/same.bin", "a/data.bin");
    tree.hardLink("same-again.bin", "a/data.bin");
    tree.file("b/other.bin", 5);
    // Small enough to count at once under the first name met, then be
    // taken back there when the second turns up.
    tree.file("a/small.txt", 7);
    tree.hardLink("b/small-again.txt", "a/small.txt");
    ScanState state;
    scanToEnd(state, tree.path());

    // Seven names stand for... three files: data.bin, other.bin and small.txt, with threshold + 1,
    // 5 and 7 bytes, hence threshold + 13.
    EXPECT_EQ(state.progress().filesScanned, 3u);
    EXPECT_EQ(state.progress().bytesScanned, threshold + 13);
    EXPECT_EQ(state.results()->largeFiles.size(), 1u);
    const FolderNode& root = *state.results()->root;
    const std::uint64_t inA = childNamed(root, "a")->fileCount;
    // The one taken off is other.bin, which has a single name and so is sure to count in b. What
    // is left in a and b is the small file, and the large one unless it counts in the root.
    const std::uint64_t inB = childNamed(root, "b")->fileCount - 1;
    EXPECT_LE(inA + inB, 2u);
    std::vector<std::string> records = recordNames(root);
    for (const char* folder : {"a", "b"}) {
        // The loop keeps the returned vector alive until it ends, so the names can be moved out of
        // it.
        for (std::string& name : recordNames(*childNamed(root, folder))) {
            records.push_back(std::move(name));
        }
    }
    std::sort(records.begin(), records.end());
    // Counts the records whose name is any of those given. A result of 1 for all the names of a
    // file means that it was recorded once, whichever name won; 2 would mean that a record was not
    // taken back.
    const auto named = [&](std::initializer_list<const char*> names) {
        return static_cast<std::size_t>(
            std::count_if(records.begin(), records.end(), [&](const std::string& r) {
                return std::find_if(names.begin(), names.end(), [&](const char* n) { return r == n; }) !=
                       names.end();
            }));
    };
    EXPECT_EQ(named({"data.bin", "same.bin", "same-again.bin"}), 1u) << "one record for the three names";
    EXPECT_EQ(named({"small.txt", "small-again.txt"}), 1u) << "one record for the two names";
    EXPECT_EQ(named({"other.bin"}), 1u);
    EXPECT_EQ(records.size(), 3u);
    expectConsistentTotals(state);
}

TEST(ScanWorkerTest, AScanForAReportKeepsTheSameTotalsAndNoFileRecords) {
    FixtureTree tree;
    tree.file("top.txt", 10);
    tree.file("a/one.mp4", 100);
    tree.file("a/b/two.log", 1000);
    tree.file("a/b/three.log", 1);
    ScanState kept;
    scanToEnd(kept, tree.path());
    ScanState report;
    report.startScan(tree.path(), 0, FileRecords::Dropped);
    waitForEnd(report);

    // Walks both trees in step and pairs children by index. That works because children keep the
    // file system's listing order, which is the same for both scans of an unchanged tree.
    std::vector<std::pair<const FolderNode*, const FolderNode*>> pairs{
        {kept.results()->root.get(), report.results()->root.get()}};
    // Keyed by bare folder name, which is enough here because the root, a and b all differ.
    std::map<std::string, std::vector<std::string>> keptRecords;
    while (!pairs.empty()) {
        const auto [withRecords, without] = pairs.back();
        pairs.pop_back();
        EXPECT_EQ(withRecords->totalSize, without->totalSize) << without->path();
        EXPECT_EQ(withRecords->fileCount, without->fileCount) << without->path();
        EXPECT_TRUE(without->files.empty()) << without->path();
        keptRecords[withRecords->name] = recordNames(*withRecords);
        // Has to stop the test on a mismatch, since the loop below uses one index for both lists
        // of children.
        ASSERT_EQ(withRecords->children.size(), without->children.size());
        for (std::size_t i = 0; i < without->children.size(); ++i) {
            pairs.push_back({withRecords->children[i].get(), without->children[i].get()});
        }
    }
    // Only b holds two files, and their records come in listing order, so they are sorted before
    // being compared with fixed names.
    std::sort(keptRecords["b"].begin(), keptRecords["b"].end());
    EXPECT_EQ(keptRecords[tree.path()], std::vector<std::string>{"top.txt"});
    EXPECT_EQ(keptRecords["a"], std::vector<std::string>{"one.mp4"});
    EXPECT_EQ(keptRecords["b"], (std::vector<std::string>{"three.log", "two.log"}));
}

// Everything a scan publishes, compared field by field with another scan's.
void expectSameFolders(const FolderNode& expected, const FolderNode& got) {
    // The pairs still to compare are kept on a stack of their own, so the depth of the tree does
    // not turn into depth of recursion.
    std::vector<std::pair<const FolderNode*, const FolderNode*>> pairs{{&expected, &got}};
    while (!pairs.empty()) {
        const auto [a, b] = pairs.back();
        pairs.pop_back();
        const std::string where = a->path();
        // Children are paired by index, so a different order shows up here as a different name.
        // The assertion then ends the whole comparison, because everything below a wrong pair
        // would differ as well.
        ASSERT_EQ(a->name, b->name) << where;
        EXPECT_EQ(a->path(), b->path());
        EXPECT_EQ(a->totalSize, b->totalSize) << where;
        EXPECT_EQ(a->fileCount, b->fileCount) << where;
        EXPECT_EQ(a->categorySize, b->categorySize) << where;
        EXPECT_EQ(a->unreadable, b->unreadable) << where;
        EXPECT_EQ(a->kind, b->kind) << where;
        // A file with several names may be counted early or late under the
        // name it counts under, so its record's place may differ; the records do not.
        std::vector<std::string> recordsA = recordNames(*a);
        std::vector<std::string> recordsB = recordNames(*b);
        std::sort(recordsA.begin(), recordsA.end());
        std::sort(recordsB.begin(), recordsB.end());
        EXPECT_EQ(recordsA, recordsB) << where;
        ASSERT_EQ(a->children.size(), b->children.size()) << where;
        for (std::size_t i = 0; i < a->children.size(); ++i) {
            // A child must point to the parent in its own tree, so the address is compared with
            // `b`, never with `a`.
            EXPECT_EQ(b->children[i]->parent, b) << where;
            pairs.push_back({a->children[i].get(), b->children[i].get()});
        }
    }
}

// The path of the first entry named `one` or `other` in a depth-first walk
// that takes each folder's entries in the order the file system lists them.
// The fixture's one link to a folder leads to none of them.
std::string firstInPreOrder(const std::string& folder, const std::string& one, const std::string& other) {
    // With an error code, a folder that cannot be opened gives an iterator already at its end, so
    // it is passed over instead of throwing.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        std::string path = folder;
        appendPathComponent(path, name);
        // Testing the name before descending, and descending before going on to the next entry, is
        // what makes this pre-order: a match deep inside an earlier folder comes before one in a
        // later sibling.
        if (name == one || name == other) {
            return path;
        }
        if (entry.is_directory(error)) {
            if (std::string found = firstInPreOrder(path, one, other); !found.empty()) {
                return found;
            }
        }
    }
    // An empty path means that neither name was found, which is what the recursive call above
    // tests for.
    return {};
}

// The folder at `relative` (names separated by '/') below `root`.
const FolderNode* folderAt(const FolderNode& root, const std::string& relative) {
    // For "n/a" the first round takes [0, 1), "n", and moves on to 2; the second takes [2, 3),
    // "a", and moves past the end. An empty `relative` gives the root itself, and a missing folder
    // ends the loop with null.
    const FolderNode* folder = &root;
    std::size_t start = 0;
    while (folder != nullptr && start < relative.size()) {
        // For the last name find() returns npos, which the minimum turns into the length of the
        // string.
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        folder = childNamed(*folder, relative.substr(start, end - start));
        start = end + 1;
    }
    return folder;
}

TEST(ScanWorkerTest, ParallelScansPublishExactlyWhatASequentialScanDoes) {
    FixtureTree tree;
    for (int top = 0; top < 6; ++top) {
        const std::string folder = std::string("t").append(std::to_string(top));
        // This makes 30 files named big.bin: 18 of threshold + 1 bytes and 12 of threshold + 2, so
        // the list of large files is full of ties.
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
    // At threshold + 7 bytes the shared file is larger than any big.bin, so it must head the list
    // of large files, and its path there tells which of its five names it counts under.
    for (const char* name : {"t0/s0/link.bin", "t3/link.bin", "t1/s2/leaf/link.bin", "link.bin"}) {
        tree.hardLink(name, "t5/s4/shared.bin");
    }
    // A small one too, each name alone in its folder: the threads may meet
    // any name first, and the count must still move to the first in pre-order.
    const char* smallNameFolders[] = {"n/a", "t3/n", "t1/s2/leaf/n", "n/b"};
    tree.file("n/a/notes.txt", 3000);
    for (const char* folder : {"t3/n", "t1/s2/leaf/n", "n/b"}) {
        tree.hardLink(std::string(folder) + "/notes-link.txt", "n/a/notes.txt");
    }
    tree.symlink("t2/to-leaf", "../t0/s0/leaf");
    ScanState state;
    // The scan on one thread is the reference for every later run. It is itself checked first,
    // against an order worked out from the file system without the scanner.
    state.startScan(tree.path(), 1);
    waitForEnd(state);
    const auto sequential = state.results();
    const std::uint64_t files = state.progress().filesScanned;
    const std::uint64_t bytes = state.progress().bytesScanned;
    // The largest file, under the first of its names in the file system's own order.
    ASSERT_FALSE(sequential->largeFiles.empty());
    EXPECT_EQ(sequential->largeFiles[0].path, firstInPreOrder(tree.path(), "shared.bin", "link.bin"));
    const std::string firstSmallName = firstInPreOrder(tree.path(), "notes.txt", "notes-link.txt");
    // Cuts the file name off to get its folder. Both separators are looked for because paths on
    // Windows may end in a backslash and a name.
    const std::string firstSmallFolder = firstSmallName.substr(0, firstSmallName.find_last_of("/\\"));
    for (const char* folder : smallNameFolders) {
        const FolderNode* holder = folderAt(*sequential->root, folder);
        ASSERT_NE(holder, nullptr) << folder;
        // Each of these folders holds one name of the small file and nothing else, so its total is
        // all or nothing: 3000 in the folder of the first name, 0 in the other three.
        EXPECT_EQ(holder->totalSize, holder->path() == firstSmallFolder ? 3000u : 0u) << folder;
    }

    // Fixed numbers of threads, then the default choice, then threads added
    // after every stretch of a millisecond, so that they join a walk under way.
    ThreadPlan growing = growingThreads(2, true);
    growing.stretch = std::chrono::milliseconds{1};
    // Asks for twice the threads now running, and starts from a copy of `now` so that whatever
    // else the choice carries stays as it was.
    growing.grow = [](const ThreadGrowth& now, const WalkPace&) {
        ThreadGrowth next = now;
        next.threads = now.threads * 2;
        return next;
    };
    for (int run = 0; run < 37; ++run) {
        if (run < 25) {
            // Runs 0 to 24 use 2 to 8 threads in turn: run 0 has 2, run 6 has 8 and run 7 has 2
            // again. Of the twelve runs after them, the even ones take the default and the odd
            // ones the growing plan.
            state.startScan(tree.path(), 2 + run % 7);
        } else if (run % 2 == 0) {
            state.startScan(tree.path());
        } else {
            // These runs also publish live copies on the way, which must not change what they end
            // with.
            state.startScan(tree.path(), growing, FileRecords::Kept, liveResultsInterval);
        }
        waitForEnd(state);
        const auto parallel = state.results();
        EXPECT_EQ(state.progress().filesScanned, files) << run;
        EXPECT_EQ(state.progress().bytesScanned, bytes) << run;
        EXPECT_EQ(statusOf(state), "Scan complete!");
        EXPECT_EQ(parallel->unreadableFolders, sequential->unreadableFolders);
        for (const auto& [id, row] : sequential->categories) {
            EXPECT_EQ(parallel->categories.at(id).totalSize, row.totalSize) << run;
            EXPECT_EQ(parallel->categories.at(id).fileCount, row.fileCount) << run;
        }
        ASSERT_EQ(parallel->largeFiles.size(), sequential->largeFiles.size());
        // Compared by index, so files of equal size must come in the same order in every run,
        // however the threads met them.
        for (std::size_t i = 0; i < sequential->largeFiles.size(); ++i) {
            EXPECT_EQ(parallel->largeFiles[i].path, sequential->largeFiles[i].path) << run << " " << i;
            EXPECT_EQ(parallel->largeFiles[i].size, sequential->largeFiles[i].size);
            EXPECT_EQ(parallel->largeFiles[i].category, sequential->largeFiles[i].category);
        }
        expectSameFolders(*sequential->root, *parallel->root);
        // The assertions inside expectSameFolders() leave only that function, so the loop has to
        // look for failures itself; otherwise one fault would be reported again by each later run.
        if (HasFailure()) {
            break;
        }
    }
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

    // 300 levels of 4 files each make 1200.
    EXPECT_EQ(state.progress().filesScanned, static_cast<std::uint64_t>(depth * filesEach));
    const FolderNode* folder = childNamed(*state.results()->root, "deep");
    int level = 0;
    // Goes down one "d" at a time, and the null check comes first in case "deep" itself is
    // missing. Totals include everything below, so level 0 must hold all 1200 files, level 1 holds
    // 1196 and the last, level 299, only its own 4.
    while (folder != nullptr && (folder = childNamed(*folder, "d")) != nullptr) {
        EXPECT_EQ(folder->fileCount, static_cast<std::uint64_t>((depth - level) * filesEach)) << level;
        ++level;
    }
    // The loop ends without complaint wherever the chain breaks off, so the depth reached has to
    // be checked on its own.
    EXPECT_EQ(level, depth);
    expectConsistentTotals(state);
}

// Gives each test a fresh tree of 100 folders with 200 files under each, 20000 in all, so that a
// scan lasts long enough for a test to act while it runs.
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
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // Waits until something has been counted, so that the stop falls inside the walk. Watching
    // `scanning` as well lets the loop end if the scan finishes first.
    while (state.progress().filesScanned == 0 && state.scanning) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no file was counted within a minute";
        std::this_thread::yield();
    }
    // Has to be read before the stop, which replaces the text with its own message.
    const std::string during = statusOf(state);
    state.stopScan();

    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the status began with the tree's path.
    EXPECT_EQ(during.rfind(tree.pathOf(""), 0), 0u) << during;
    EXPECT_FALSE(state.scanning);
    // The request is withdrawn by the time stopScan() returns, so it does not linger into a later
    // scan.
    EXPECT_FALSE(state.stopRequested());
    EXPECT_EQ(statusOf(state), "Scan stopped.");
    EXPECT_GT(state.progress().filesScanned, 0u);
    // Fewer than the 20000 files of the tree proves that the stop cut the walk short instead of
    // coming after its end.
    EXPECT_LT(state.progress().filesScanned, static_cast<std::uint64_t>(folders * filesEach));
    expectConsistentTotals(state);
    expectWellFormed(*state.results()->root);
}

TEST_F(BusyScanTest, OnlyResultsThatAStopCutShortAreMarkedStopped) {
    ScanState state;
    scanToEnd(state, tree.path());
    EXPECT_FALSE(state.results()->stopped) << "a walk that ran to its end";
    {
        // The hold covers only the start and the stop; it is gone before the results are read and
        // before the next scan starts.
        ScanHold hold(state);
        ASSERT_TRUE(hold.start(tree.path())) << "the scan ended before its first news";
        state.stopScan();
    }
    EXPECT_TRUE(state.results()->stopped);
    EXPECT_NE(state.results()->root, nullptr);
    EXPECT_LT(state.progress().filesScanned, static_cast<std::uint64_t>(folders * filesEach));
    EXPECT_EQ(statusOf(state), "Scan stopped.");

    state.startScan(tree.path());
    // The results before this were marked as stopped, so the flag must already be gone when
    // startScan() returns, not just when new results replace them.
    EXPECT_FALSE(state.results()->stopped) << "from the moment the next scan starts";
    waitForEnd(state);
    EXPECT_FALSE(state.results()->stopped);
    EXPECT_EQ(statusOf(state), "Scan complete!");
}

TEST_F(BusyScanTest, AStopAtAnyMomentPublishesTotalsThatAddUp) {
    // Files with several names too: settled after the walk, whatever it gathered.
    for (int folder = 0; folder + 1 < folders; folder += 7) {
        const std::string file = std::string("d").append(std::to_string(folder)).append("/shared.txt");
        tree.file(file, 3000);
        tree.hardLink(std::string("d").append(std::to_string(folder + 1)).append("/x/shared-link.txt"), file);
    }
    ScanState state;
    for (int run = 0; run < 30; ++run) {
        state.startScan(tree.path(), 1 + run % 4);
        // The stops are spread evenly over the walk: run 0 stops at once, run 15 after 10000 files
        // and run 29 after 19333. A scan may count more before the stop reaches it, so these are
        // lower marks, not exact counts.
        const std::uint64_t stopAfter = static_cast<std::uint64_t>(run) * folders * filesEach / 30;
        while (state.progress().filesScanned < stopAfter && state.scanning) {
            std::this_thread::yield();
        }
        // Also called when the scan has ended by itself, in which case it only joins the thread.
        state.stopScan();
        expectConsistentTotals(state);
        expectWellFormed(*state.results()->root);
        if (HasFailure()) {
            ADD_FAILURE() << "stopped after " << stopAfter << " files on " << 1 + run % 4 << " threads";
            break;
        }
    }
}

// Each folder's size by its path, and whether any folder is still marked as being walked.
void collectSizes(const FolderNode& root, std::map<std::string, std::uint64_t>& sizes, bool& anyWalking) {
    std::vector<const FolderNode*> pending{&root};
    while (!pending.empty()) {
        const FolderNode* folder = pending.back();
        pending.pop_back();
        // Paths serve as keys because the nodes of two scans have different addresses, while their
        // paths can be compared.
        sizes[folder->path()] = folder->totalSize;
        // A folder found walking keeps the flag up for the rest of the tree. It is never lowered
        // here, so the caller has to pass it in as false.
        anyWalking = anyWalking || folder->walking;
        for (const auto& child : folder->children) {
            pending.push_back(child.get());
        }
    }
}

// While it runs, a scan publishes copies of what it has gathered: each adds
// up and agrees with its category rows, and each folder it shows finished
// already has the size it ends with. The results it ends with are those of a
// scan that published nothing on the way.
TEST_F(BusyScanTest, LiveResultsShowFinishedFoldersWholeAndEndAsAScanWithoutThem) {
    ScanState quiet;
    // An interval of zero turns the live copies off, which makes this scan the reference for the
    // sizes that every folder must end with.
    quiet.startScan(tree.path(), 2, FileRecords::Kept, 0ms);
    waitForEnd(quiet);
    std::map<std::string, std::uint64_t> finalSizes;
    bool quietWalking = false;
    collectSizes(*quiet.results()->root, finalSizes, quietWalking);
    ASSERT_FALSE(quietWalking);

    for (const unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        ScanState state;
        state.startScan(tree.path(), threads, FileRecords::Kept, 1ms);
        // Each copy is read through as it comes, as a view would while the
        // walk goes on, and again once the walk is over.
        const auto expectSoFar = [&](const ScanResults& live) {
            ASSERT_NE(live.root, nullptr);
            expectWellFormed(*live.root, true);
            std::uint64_t rows = 0;
            for (const auto& [id, row] : live.categories) {
                rows += row.totalSize;
            }
            // The rows and the tree of one copy must come from the same moment: a row counted
            // ahead of the tree, or behind it, would break this.
            EXPECT_EQ(rows, live.root->totalSize);
            std::vector<const FolderNode*> pending{live.root.get()};
            while (!pending.empty()) {
                const FolderNode* folder = pending.back();
                pending.pop_back();
                // A path the reference scan did not have makes at() throw, so a copy showing a
                // folder that is not in the tree fails the test.
                const std::uint64_t ends = finalSizes.at(folder->path());
                // A folder still being walked may lack files but never exceed its final size. One
                // shown as finished must have that size already, since a reader may take it as
                // settled.
                if (folder->walking) {
                    EXPECT_LE(folder->totalSize, ends) << folder->path();
                } else {
                    EXPECT_EQ(folder->totalSize, ends) << folder->path();
                }
                for (const auto& child : folder->children) {
                    pending.push_back(child.get());
                }
            }
        };
        // Holding the pointers keeps each copy alive after the scan has replaced it, so that it
        // can be read a second time and shown not to have changed underneath.
        std::vector<std::shared_ptr<const ScanResults>> seen;
        while (state.scanning) {
            auto results = state.results();
            // Comparing the pointers reads each copy once however often the loop comes round.
            // Results that are not live, from before the first copy or from the end of the scan,
            // are left out.
            if (results->live && (seen.empty() || seen.back() != results)) {
                expectSoFar(*results);
                seen.push_back(std::move(results));
            }
            std::this_thread::yield();
        }
        waitForEnd(state);
        EXPECT_FALSE(seen.empty()) << "no results were published while the scan ran";
        for (const auto& live : seen) {
            expectSoFar(*live);
        }
        const auto results = state.results();
        EXPECT_FALSE(results->live);
        std::map<std::string, std::uint64_t> sizes;
        bool walking = false;
        collectSizes(*results->root, sizes, walking);
        EXPECT_FALSE(walking);
        EXPECT_EQ(sizes, finalSizes);
        expectConsistentTotals(state);
    }
}

TEST_F(BusyScanTest, StartingWhileAScanRunsDoesNothing) {
    FixtureTree other;
    ScanState state;
    state.startScan(tree.path());
    // This tree is empty, so had the second start taken over, the scan would end with its path and
    // no files instead of 20000.
    state.startScan(other.path());
    waitForEnd(state);

    EXPECT_EQ(state.results()->root->path(), tree.path());
    EXPECT_EQ(state.progress().filesScanned, static_cast<std::uint64_t>(folders * filesEach));
}

TEST_F(BusyScanTest, ResettingDuringAScanDiscardsWhatTheStoppedWalkPublished) {
    ScanState state;
    state.startScan(tree.path());
    // Called with the scan still under way, so the reset has to end the walk before it clears
    // anything; a worker left running could publish its results afterwards.
    state.resetResults();

    EXPECT_FALSE(state.scanning);
    EXPECT_EQ(state.results()->root, nullptr);
    EXPECT_EQ(state.progress().filesScanned, 0u);
    EXPECT_EQ(statusOf(state), "");
}

TEST_F(BusyScanTest, TheEndIsAnnouncedOnceScanningIsCleared) {
    ScanState state;
    // Atomic because the handler may run on the scan's thread while the test's own thread goes on.
    std::atomic<int> calls{0};
    std::atomic<bool> lastSawEnd{false};
    state.setNewsHandler([&] {
        ++calls;
        // Each call overwrites the last answer, so after the join this holds what the final
        // announcement saw: `scanning` must have been cleared before it was made.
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
    // Waits for the first counted file so that the handler is replaced in the middle of a walk,
    // when announcements may be under way.
    while (state.progress().filesScanned == 0 && state.scanning) {
        std::this_thread::yield();
    }
    state.setNewsHandler([&] { ++newCalls; });
    // Read once the replacement has returned. From here on the old count must stand still, so a
    // call to the old handler may neither start later nor still be running.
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
    // This path was never created. The scan must still finish normally and publish a root, empty
    // but not null, so that readers of the results find a node there.
    scanToEnd(state, tree.pathOf("missing"));

    EXPECT_EQ(statusOf(state), "Scan complete!");
    ASSERT_NE(state.results()->root, nullptr);
    EXPECT_EQ(state.results()->root->totalSize, 0u);
    EXPECT_TRUE(state.results()->root->children.empty());
}

} // namespace
