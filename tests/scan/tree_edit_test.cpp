/*
 * Checks that editing finished scan results in memory gives what a scan of the changed folder
 * would give. The comparing tests scan an EditFixture, edit those results with withoutItem or
 * withBranch, change the disk to match and hand the edited and the freshly scanned results to
 * expectSameResults. The first scan has to come before the disk changes, since it is the edit's
 * input. Further tests cover places that must be refused and a place looked up in a second tree.
 */
#include "fixture_tree.h"
#include "scan/tree_edit.h"
#include "scan_helpers.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using namespace scan_helpers;
namespace fs = std::filesystem;

namespace {

// A tree with files of every kind of size, nested folders and more large
// files than the list has room for.
struct EditFixture {
    FixtureTree tree;
    EditFixture() {
        tree.file("a/film.mp4", threshold + 1000);
        tree.file("a/notes.txt", 700);
        tree.file("a/b/report.pdf", threshold + 5000);
        tree.file("a/b/c/run.log", 300);
        tree.folder("a/b/empty");
        tree.file("d/keep.bin", 4096);
        for (int i = 0; i < 105; ++i) {
            // Sizes rise by 4096 from threshold + 8192 for f0 to threshold + 434176 for f104, so
            // no two tie and each one outranks film.mp4 and report.pdf.
            tree.file("many/f" + std::to_string(i),
                      threshold + 2 * 4096 + static_cast<std::uint64_t>(i) * 4096);
        }
    }
};

std::shared_ptr<const ScanResults> scanOf(const std::string& path) {
    ScanState state;
    scanToEnd(state, path);
    return state.results();
}

// Two trees alike folder by folder, by name whatever the order the walks met them.
void expectSameTree(const FolderNode& edited, const FolderNode& fresh, const std::string& where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(edited.name, fresh.name);
    EXPECT_EQ(edited.totalSize, fresh.totalSize);
    EXPECT_EQ(edited.allocatedSize, fresh.allocatedSize);
    EXPECT_EQ(edited.fileCount, fresh.fileCount);
    EXPECT_EQ(edited.categorySize, fresh.categorySize);
    EXPECT_EQ(edited.unreadable, fresh.unreadable);
    // Equal counts, together with each fresh name being found, rule out a leftover file as well as
    // a missing one, names being unique within a folder.
    EXPECT_EQ(edited.files.count(), fresh.files.count());
    for (std::size_t at = 0; at < fresh.files.end(); at = fresh.files.next(at)) {
        EXPECT_TRUE(fileNamed(edited.files, fresh.files.at(at).name)) << fresh.files.at(at).name;
    }
    // A failed ASSERT leaves only this call, so the caller still goes on to compare the sibling
    // folders.
    ASSERT_EQ(edited.children.size(), fresh.children.size());
    for (const auto& child : fresh.children) {
        const FolderNode* match = childNamed(edited, child->name);
        ASSERT_NE(match, nullptr) << child->name;
        // A folder shared by two trees has a single parent field, so this requires it to lead up
        // into the edited tree.
        EXPECT_EQ(match->parent, &edited) << "a folder names the folder that holds it as its parent";
        expectSameTree(*match, *child, where + "/" + child->name);
    }
}

// Keeps the list's order, so comparing two results of this compares the ranking as well as the
// members.
std::vector<std::string> pathsOf(const std::vector<LargeFileEntry>& list) {
    std::vector<std::string> paths;
    for (const auto& file : list) {
        paths.push_back(file.path);
    }
    return paths;
}

void expectSameResults(const ScanResults& edited, const ScanResults& fresh) {
    ASSERT_TRUE(edited.root && fresh.root);
    expectSameTree(*edited.root, *fresh.root, "root");
    for (const auto& [id, row] : fresh.categories) {
        SCOPED_TRACE(row.label);
        // at() throws if the edited results have lost a category, which fails the test instead of
        // passing over the row.
        EXPECT_EQ(edited.categories.at(id).totalSize, row.totalSize);
        EXPECT_EQ(edited.categories.at(id).allocatedSize, row.allocatedSize);
        EXPECT_EQ(edited.categories.at(id).fileCount, row.fileCount);
    }
    EXPECT_EQ(pathsOf(edited.largeFiles), pathsOf(fresh.largeFiles));
    EXPECT_EQ(pathsOf(edited.largeFilesOnDisk), pathsOf(fresh.largeFilesOnDisk));
    EXPECT_EQ(edited.unreadableFolders, fresh.unreadableFolders);
    EXPECT_FALSE(edited.live);
}

// The root's own name comes first, then one name per part of the path: "a/b" gives the root's
// name, "a", "b".
std::vector<std::string> namesTo(const ScanResults& results, const std::string& relative) {
    std::vector<std::string> names{results.root->name};
    for (const auto& part : fs::path(relative)) {
        names.push_back(part.string());
    }
    return names;
}

// One removal told twice: item is deleted on disk, while folder and file make the place for the
// edit, so both must mean the same thing.
struct RemovalCase {
    const char* item;   // relative to the fixture's root
    const char* folder; // the folder holding it, or the folder itself
    const char* file;   // empty for the folder
};

class TreeEditRemovalTest : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(TreeEditRemovalTest, TheResultsWithoutAnItemEqualAScanAfterItIsGone) {
    const RemovalCase& removal = GetParam();
    EditFixture fixture;
    const auto before = scanOf(fixture.tree.path());
    const TreePlace place{namesTo(*before, removal.folder), removal.file};

    const std::optional<ScanResults> edited = withoutItem(*before, place);
    ASSERT_TRUE(edited);
    // remove_all deletes a single file as well as a full folder, so both kinds of case go through
    // this one call.
    fs::remove_all(fixture.tree.pathOf(removal.item));
    expectSameResults(*edited, *scanOf(fixture.tree.path()));

    // What the item did not hold is shared, not copied.
    ASSERT_NE(childNamed(*edited->root, "d"), nullptr);
    // Compares pointers, not contents: no case removes anything in d, so both trees must hold the
    // very same node.
    EXPECT_EQ(childNamed(*edited->root, "d"), childNamed(*before->root, "d"));
    EXPECT_EQ(childNamed(*edited->root, "d")->path(), fixture.tree.pathOf("d"));
}

INSTANTIATE_TEST_SUITE_P(Items, TreeEditRemovalTest,
                         ::testing::Values(RemovalCase{"a/notes.txt", "a", "notes.txt"},
                                           RemovalCase{"a/film.mp4", "a", "film.mp4"},
                                           RemovalCase{"a/b", "a/b", ""},
                                           RemovalCase{"a/b/c/run.log", "a/b/c", "run.log"},
                                           RemovalCase{"a/b/empty", "a/b/empty", ""},
                                           // the largest files: a full list is filled again
                                           RemovalCase{"many/f104", "many", "f104"},
                                           RemovalCase{"many", "many", ""}));

// The first two places end in a name that is not there. The third has an "a" that exists, but
// under another root's name. The last one names the root itself, which exists and is still
// refused.
TEST(TreeEditTest, AnItemNotInTheTreeOrTheRootIsNotRemoved) {
    EditFixture fixture;
    const auto results = scanOf(fixture.tree.path());
    EXPECT_FALSE(withoutItem(*results, {namesTo(*results, "a"), "absent.txt"}));
    EXPECT_FALSE(withoutItem(*results, {namesTo(*results, "a/nowhere"), ""}));
    EXPECT_FALSE(withoutItem(*results, {{"/elsewhere", "a"}, ""}));
    EXPECT_FALSE(withoutItem(*results, {{results->root->name}, ""}));
}

TEST(TreeEditTest, RemovingFromAnEditedTreeAgainStillEqualsAScan) {
    EditFixture fixture;
    const auto first = scanOf(fixture.tree.path());
    auto once = withoutItem(*first, {namesTo(*first, "a/b"), ""});
    ASSERT_TRUE(once);
    // Works on the folder a that the first edit already changed, so an edited tree must be as fit
    // for editing as a scanned one.
    auto twice = withoutItem(*once, {namesTo(*once, "a"), "notes.txt"});
    ASSERT_TRUE(twice);
    fs::remove_all(fixture.tree.pathOf("a/b"));
    fs::remove(fixture.tree.pathOf("a/notes.txt"));
    expectSameResults(*twice, *scanOf(fixture.tree.path()));
}

struct BranchCase {
    const char* folder; // relative to the fixture's root; empty for the root
};

class TreeEditBranchTest : public ::testing::TestWithParam<BranchCase> {};

TEST_P(TreeEditBranchTest, ABranchScannedAgainEqualsAWholeRescan) {
    EditFixture fixture;
    const auto before = scanOf(fixture.tree.path());
    const std::string relative = GetParam().folder;
    const std::string prefix = relative.empty() ? "" : relative + "/";
    fixture.tree.file(prefix + "new/large.mkv", threshold + 900000);
    fixture.tree.file(prefix + "more.txt", 12345);
    // Only a/b holds a folder c. In the other two cases the path does not exist, which remove_all
    // does not treat as an error.
    fs::remove_all(fixture.tree.pathOf(prefix + "c"));

    // pathOf with an empty name would end in a separator, so the root's path is taken from path()
    // instead.
    const std::string branchPath = relative.empty() ? fixture.tree.path() : fixture.tree.pathOf(relative);
    // The branch is scanned as a root of its own. Those results are a temporary that goes at the
    // end of this statement, so whatever the edit takes from them must be kept alive by edited.
    const std::optional<ScanResults> edited = withBranch(
        *before, relative.empty() ? std::vector<std::string>{before->root->name} : namesTo(*before, relative),
        *scanOf(branchPath));
    ASSERT_TRUE(edited);
    expectSameResults(*edited, *scanOf(fixture.tree.path()));
    // With the root as the branch the whole tree is replaced, so many is not expected to be
    // shared.
    if (!relative.empty()) {
        EXPECT_EQ(childNamed(*edited->root, "many"), childNamed(*before->root, "many"));
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, TreeEditBranchTest,
                         ::testing::Values(BranchCase{"a/b"}, BranchCase{"a"}, BranchCase{""}));

TEST(TreeEditTest, APlaceIsFoundAgainInAnotherTree) {
    EditFixture fixture;
    const auto first = scanOf(fixture.tree.path());
    const FolderNode* c = childNamed(*childNamed(*childNamed(*first->root, "a"), "b"), "c");
    ASSERT_NE(c, nullptr);
    const TreePlace place = placeOf(*c, "run.log");
    EXPECT_EQ(place.folders, namesTo(*first, "a/b/c"));
    EXPECT_EQ(place.file, "run.log");

    const auto second = scanOf(fixture.tree.path());
    // The place holds names and no pointers into the first tree, so it can be followed in a tree
    // from a separate scan.
    const auto found = folderNamed(second->root, place.folders);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->path(), fixture.tree.pathOf("a/b/c"));
    EXPECT_TRUE(fileNamed(found->files, "run.log"));
    EXPECT_FALSE(fileNamed(found->files, "other.log"));
}

} // namespace
