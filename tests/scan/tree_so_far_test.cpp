// The copies a running scan shows: totals added up as far as the walk has
// gone, marks kept, nothing shared with the tree the walk goes on changing,
// and what had finished by the last copy shared from it.
#include "scan/scan_state.h"
#include "scan/tree_so_far.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Both steps of a copy, one after the other.
std::shared_ptr<FolderNode> copyTreeSoFar(const FolderNode& root, const FolderNode* shown,
                                          FileRecords files) {
    return copyFinishedFolders(copyWalkingFolders(root, shown, files));
}

// A folder as the walk holds it: a walking folder's totals are its own
// files' alone, a finished one's everything below it. Nothing is added up.
std::shared_ptr<FolderNode> folder(const std::string& name, std::uint64_t bytes, std::uint64_t files,
                                   bool walking, std::vector<std::shared_ptr<FolderNode>> children = {}) {
    auto node = std::make_shared<FolderNode>();
    node->name = name;
    node->totalSize = bytes;
    node->allocatedSize = bytes * 2;
    node->fileCount = files;
    node->categorySize[static_cast<int>(CategoryId::Media)] = bytes;
    node->walking = walking;
    for (const auto& child : children) {
        child->parent = node.get();
    }
    node->children = std::move(children);
    return node;
}

const FolderNode& childNamed(const FolderNode& parent, const std::string& name) {
    for (const auto& child : parent.children) {
        if (child->name == name) {
            return *child;
        }
    }
    ADD_FAILURE() << "no " << name << " in " << parent.name;
    return parent;
}

TEST(TreeSoFarTest, WalkingFoldersAddUpWhatTheyHoldSoFarAndFinishedOnesKeepTheirTotals) {
    auto link = folder("link", 0, 0, false);
    link->kind = FolderKind::Link;
    auto busy = folder("busy", 5, 1, true, {folder("finished", 7, 2, false), folder("pending", 0, 0, true)});
    busy->unreadable = true;
    busy->files.add("clip.mp4", 5, 10, CategoryId::Media);
    auto root = folder("/scan", 10, 1, true,
                       {folder("done", 100, 4, false, {folder("inner", 40, 1, false)}), busy, link});

    for (const FileRecords records : {FileRecords::Kept, FileRecords::Dropped}) {
        const std::shared_ptr<FolderNode> copy = copyTreeSoFar(*root, nullptr, records);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy.get(), root.get());
        EXPECT_EQ(copy->totalSize, 10u + 100 + (5 + 7));
        EXPECT_EQ(copy->allocatedSize, 2 * copy->totalSize);
        EXPECT_EQ(copy->fileCount, 1u + 4 + (1 + 2));
        EXPECT_EQ(copy->categorySize[static_cast<int>(CategoryId::Media)], copy->totalSize);
        EXPECT_TRUE(copy->walking);

        const FolderNode& done = childNamed(*copy, "done");
        EXPECT_EQ(done.totalSize, 100u) << "already whole";
        EXPECT_FALSE(done.walking);
        EXPECT_EQ(childNamed(done, "inner").totalSize, 40u);
        const FolderNode& busyCopy = childNamed(*copy, "busy");
        EXPECT_EQ(busyCopy.totalSize, 12u);
        EXPECT_EQ(busyCopy.fileCount, 3u);
        EXPECT_TRUE(busyCopy.walking);
        EXPECT_TRUE(busyCopy.unreadable);
        EXPECT_TRUE(childNamed(busyCopy, "pending").walking);
        EXPECT_EQ(childNamed(*copy, "link").kind, FolderKind::Link);
        EXPECT_EQ(busyCopy.files.count(), records == FileRecords::Kept ? 1u : 0u);
        if (records == FileRecords::Kept) {
            // The walk goes on adding to the folder it shares its records with.
            busy->files.add("clip-2.mp4", 1, 1, CategoryId::Media);
            ASSERT_EQ(busyCopy.files.count(), 1u) << "the copy's records stay as they were";
            EXPECT_EQ(busyCopy.files.at(0).name, "clip.mp4");
            EXPECT_EQ(busy->files.count(), 2u);
            busy->files.removeAt({1});
        }

        // Every copied folder names the walk's folder as its parent.
        std::vector<std::pair<const FolderNode*, const FolderNode*>> pending{{copy.get(), root.get()}};
        while (!pending.empty()) {
            const auto [at, walked] = pending.back();
            pending.pop_back();
            ASSERT_EQ(at->children.size(), walked->children.size()) << at->name;
            for (std::size_t i = 0; i < at->children.size(); ++i) {
                EXPECT_NE(at->children[i], walked->children[i]) << "a copy, not the walk's own";
                EXPECT_EQ(at->children[i]->parent, walked) << at->children[i]->name;
                pending.emplace_back(at->children[i].get(), walked->children[i].get());
            }
        }
    }
    // The walk's tree is left as it was.
    EXPECT_EQ(root->totalSize, 10u);
    EXPECT_EQ(busy->totalSize, 5u);
}

// A chain as deep as a generated tree's, every folder on it still being
// walked: copied and added up without recursion.
TEST(TreeSoFarTest, AChainOfAHundredThousandWalkingFoldersIsCopiedAndAddedUp) {
    constexpr int depth = 100000;
    auto root = folder("/chain", 1, 1, true);
    FolderNode* deepest = root.get();
    for (int level = 0; level < depth; ++level) {
        auto next = folder("d", 1, 1, true);
        next->parent = deepest;
        deepest->children.push_back(next);
        deepest = next.get();
    }
    const std::shared_ptr<FolderNode> copy = copyTreeSoFar(*root, nullptr, FileRecords::Kept);
    EXPECT_EQ(copy->totalSize, static_cast<std::uint64_t>(depth) + 1);
    EXPECT_EQ(copy->children.front()->fileCount, static_cast<std::uint64_t>(depth));
}

TEST(TreeSoFarTest, WhatHadFinishedByTheLastCopyIsSharedFromItAndTheLastCopyIsLeftAsItWas) {
    auto inner = folder("inner", 40, 1, false);
    auto done = folder("done", 100, 4, false, {inner});
    auto deeper = folder("deeper", 3, 1, false);
    auto busy = folder("busy", 5, 1, true, {deeper});
    auto root = folder("/scan", 10, 1, true, {done, busy});
    std::shared_ptr<FolderNode> first = copyTreeSoFar(*root, nullptr, FileRecords::Kept);

    // The walk finishes busy, adding up what it holds, and finds another folder.
    busy->walking = false;
    busy->totalSize += deeper->totalSize;
    busy->fileCount += deeper->fileCount;
    auto late = folder("late", 0, 0, true);
    late->parent = root.get();
    root->children.push_back(late);
    const std::shared_ptr<FolderNode> second = copyTreeSoFar(*root, first.get(), FileRecords::Kept);

    ASSERT_EQ(second->children.size(), 3u);
    EXPECT_EQ(second->children[0], first->children[0]) << "finished in the first copy: shared";
    EXPECT_NE(second->children[1], first->children[1]) << "walked in the first copy: copied again";
    EXPECT_FALSE(second->children[1]->walking);
    EXPECT_EQ(second->children[1]->totalSize, 8u);
    EXPECT_EQ(second->children[2]->name, "late");
    EXPECT_EQ(second->totalSize, 10u + 100 + 8);

    const FolderNode& firstBusy = *first->children[1];
    EXPECT_TRUE(firstBusy.walking) << "a copy never changes once taken";
    EXPECT_EQ(firstBusy.totalSize, 8u);
    EXPECT_EQ(first->children.size(), 2u);

    // The shared folders outlive the copy they were first taken with, their
    // parents the walk's own folders.
    first.reset();
    EXPECT_EQ(second->children[0]->children[0]->path(), inner->path());
    EXPECT_EQ(second->children[1]->children[0]->path(), deeper->path());
}

// The second step runs while the walk goes on: it reads only the finished
// folders, so what the walk changes in the others meanwhile stays out.
TEST(TreeSoFarTest, WhatTheWalkChangesAfterTheFirstStepStaysOutOfTheCopy) {
    auto busy = folder("busy", 5, 1, true);
    auto root =
        folder("/scan", 10, 1, true, {folder("done", 100, 4, false, {folder("inner", 40, 1, false)}), busy});
    PartialCopy partial = copyWalkingFolders(*root, nullptr, FileRecords::Kept);

    auto late = folder("late", 7, 1, false);
    late->parent = busy.get();
    busy->children.push_back(late);
    busy->files.add("new.log", 3, 4, CategoryId::Junk);
    busy->totalSize += 3;
    const std::shared_ptr<FolderNode> copy = copyFinishedFolders(std::move(partial));

    const FolderNode& busyCopy = childNamed(*copy, "busy");
    EXPECT_TRUE(busyCopy.children.empty());
    EXPECT_EQ(busyCopy.files.count(), 0u);
    EXPECT_EQ(copy->totalSize, 10u + 100 + 5);
    EXPECT_EQ(childNamed(childNamed(*copy, "done"), "inner").totalSize, 40u);
}

TEST(TreeSoFarTest, AWalkThatEndedEarlyLeavesNoFolderMarkedAsWalked) {
    // A finished folder may still hold one the walk never took up.
    auto root = folder("/scan", 0, 0, true,
                       {folder("finished", 0, 0, false, {folder("untaken", 0, 0, true)}),
                        folder("taken", 0, 0, true, {folder("deeper", 0, 0, true)})});
    clearWalkingMarks(*root);
    std::vector<const FolderNode*> pending{root.get()};
    int seen = 0;
    while (!pending.empty()) {
        const FolderNode* at = pending.back();
        pending.pop_back();
        ++seen;
        EXPECT_FALSE(at->walking) << at->name;
        for (const auto& child : at->children) {
            pending.push_back(child.get());
        }
    }
    EXPECT_EQ(seen, 5);
}

} // namespace
