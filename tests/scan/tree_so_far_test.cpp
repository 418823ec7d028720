// The copies a running scan shows: totals added up as far as the walk has
// gone, marks kept, nothing shared with the tree the walk goes on changing.
#include "scan/scan_state.h"
#include "scan/tree_so_far.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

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
        const std::shared_ptr<FolderNode> copy = copyTreeSoFar(*root, records);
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
            EXPECT_EQ(busyCopy.files.at(0).name, "clip.mp4");
            EXPECT_NE(busyCopy.files.at(0).name.data(), busy->files.at(0).name.data())
                << "records of its own";
        }

        // Every copied folder points to its copied parent, never into the walk's tree.
        std::vector<const FolderNode*> pending{copy.get()};
        while (!pending.empty()) {
            const FolderNode* at = pending.back();
            pending.pop_back();
            for (const auto& child : at->children) {
                EXPECT_EQ(child->parent, at) << child->name;
                pending.push_back(child.get());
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
    const std::shared_ptr<FolderNode> copy = copyTreeSoFar(*root, FileRecords::Kept);
    EXPECT_EQ(copy->totalSize, static_cast<std::uint64_t>(depth) + 1);
    EXPECT_EQ(copy->children.front()->fileCount, static_cast<std::uint64_t>(depth));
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
