#include "scan/scan_state.h"

#include <gtest/gtest.h>

namespace {

const char* const expectedLabels[] = {"Applications (.exe, .dll)", "Media (.mp4, .jpg, .mp3)",
                                      "Documents (.pdf, .docx)", "Junk Files (.tmp, .log)", "Other"};

TEST(ScanStateTest, StartsWithFiveEmptyRowsAndNoResults) {
    ScanState state;
    ASSERT_EQ(state.categories.size(), 5u);
    int key = 0;
    for (const auto& [id, stats] : state.categories) {
        EXPECT_EQ(static_cast<int>(id), key);
        EXPECT_EQ(stats.label, expectedLabels[key]);
        EXPECT_EQ(stats.totalSize, 0u);
        EXPECT_EQ(stats.fileCount, 0u);
        ++key;
    }
    EXPECT_FALSE(state.scanning);
    EXPECT_FALSE(state.stopRequested);
    EXPECT_TRUE(state.largeFiles.empty());
    EXPECT_EQ(state.root, nullptr);
    EXPECT_TRUE(state.statusText.empty());
}

TEST(ScanStateTest, ResetEmptiesResultsButKeepsLabels) {
    ScanState state;
    for (auto& [id, stats] : state.categories) {
        stats.totalSize = 10;
        stats.fileCount = 2;
    }
    state.largeFiles.push_back({"/a", 60000000, CategoryId::Media});
    state.root = std::make_shared<FolderNode>();
    state.filesScanned = 7;
    state.bytesScanned = 70;
    state.statusText = "Scan complete!";

    state.resetResults();

    int key = 0;
    for (const auto& [id, stats] : state.categories) {
        EXPECT_EQ(stats.label, expectedLabels[key++]);
        EXPECT_EQ(stats.totalSize, 0u);
        EXPECT_EQ(stats.fileCount, 0u);
    }
    EXPECT_TRUE(state.largeFiles.empty());
    EXPECT_EQ(state.root, nullptr);
    EXPECT_EQ(state.filesScanned, 0u);
    EXPECT_EQ(state.bytesScanned, 0u);
    EXPECT_EQ(state.statusText, "");
}

TEST(ScanStateTest, ACopyOfTheOldRootKeepsTheOldTreeAliveAfterAReset) {
    ScanState state;
    auto tree = std::make_shared<FolderNode>();
    auto child = std::make_shared<FolderNode>();
    child->name = "kept";
    child->parent = tree.get();
    tree->children.push_back(child);
    state.root = tree;
    std::weak_ptr<FolderNode> watch = child;
    std::shared_ptr<FolderNode> viewCopy = state.root;
    tree.reset();
    child.reset();

    state.resetResults();
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(viewCopy->children.front()->name, "kept");
    viewCopy.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(ScanStateTest, OutOfRangeCategoriesLookLikeOther) {
    const Rgba other = categoryColor(CategoryId::Other);
    for (int value : {-1, 5, 1000}) {
        const Rgba color = categoryColor(static_cast<CategoryId>(value));
        EXPECT_EQ(color.r, other.r);
        EXPECT_EQ(color.b, other.b);
        EXPECT_STREQ(categoryLabel(static_cast<CategoryId>(value)), "Other");
    }
}

} // namespace
