/*
 * Checks what ScanState stores and hands back, with no scan run: the tests publish hand-made rows,
 * large files and a root, then read them through results(), progress() and statusText().
 * Publishing and resetting each replace the results as a whole, so a pointer fetched earlier keeps
 * showing its own generation. The last test checks the fallback of the category lookups instead.
 */
#include "platform/wording.h"
#include "scan/scan_state.h"

#include <gtest/gtest.h>

namespace {

// The first is each system's own.
const char* const expectedLabels[] = {applicationsCategoryLabel(), "Media (.mp4, .jpg, .mp3)",
                                      "Documents (.pdf, .docx)", "Junk Files (.tmp, .log)", "Other"};

// The map iterates in ascending key order, so counting `key` up from 0 proves that the ids are
// exactly 0 to 4 and picks the matching label.
void expectEmptyRows(const std::map<CategoryId, CategoryStats>& rows) {
    ASSERT_EQ(rows.size(), 5u);
    int key = 0;
    for (const auto& [id, stats] : rows) {
        EXPECT_EQ(static_cast<int>(id), key);
        EXPECT_EQ(stats.label, expectedLabels[key]);
        EXPECT_EQ(stats.totalSize, 0u);
        EXPECT_EQ(stats.fileCount, 0u);
        ++key;
    }
}

TEST(ScanStateTest, StartsWithFiveEmptyRowsAndNoResults) {
    ScanState state;
    const auto results = state.results();
    expectEmptyRows(results->categories);
    EXPECT_EQ(results->generation, 0u);
    EXPECT_FALSE(state.scanning);
    EXPECT_FALSE(state.stopRequested());
    EXPECT_TRUE(results->largeFiles.empty());
    EXPECT_EQ(results->root, nullptr);
    EXPECT_TRUE(state.statusText().empty());
}

TEST(ScanStateTest, ResetEmptiesResultsButKeepsLabels) {
    ScanState state;
    auto rows = emptyCategoryRows();
    rows[CategoryId::Media] = {"Media (.mp4, .jpg, .mp3)", 10, 2};
    state.publish(rows, {{"/a", 60000000, CategoryId::Media}}, std::make_shared<FolderNode>());
    // The counters and the status text are set apart from publish(), so the reset has to clear
    // them as well as the results.
    state.setScannedCounts(7, 70);
    state.setStatusText("Scan complete!");

    state.resetResults();

    const auto results = state.results();
    expectEmptyRows(results->categories);
    EXPECT_TRUE(results->largeFiles.empty());
    EXPECT_EQ(results->root, nullptr);
    EXPECT_EQ(state.progress().filesScanned, 0u);
    EXPECT_EQ(state.progress().bytesScanned, 0u);
    EXPECT_EQ(state.statusText(), "");
}

TEST(ScanStateTest, PublishedResultsCarryWhetherAStopCutThemShortUntilAReset) {
    ScanState state;
    EXPECT_FALSE(state.results()->stopped);
    state.publish(emptyCategoryRows(), {}, std::make_shared<FolderNode>(), 0, true);
    EXPECT_TRUE(state.results()->stopped);
    state.publish(emptyCategoryRows(), {}, std::make_shared<FolderNode>());
    EXPECT_FALSE(state.results()->stopped);
    // The publish before this one left the flag false, so it is raised again to give the reset
    // something to clear.
    state.publish(emptyCategoryRows(), {}, std::make_shared<FolderNode>(), 0, true);
    state.resetResults();
    EXPECT_FALSE(state.results()->stopped);
}

TEST(ScanStateTest, EveryPublishAndResetMakesANewGenerationAndLeavesEarlierOnesAsTheyWere) {
    ScanState state;
    auto rows = emptyCategoryRows();
    rows[CategoryId::Junk].fileCount = 3;
    state.publish(rows, {{"/big", 60000000, CategoryId::Other}}, std::make_shared<FolderNode>());
    // This pointer is held across the reset and the next publish, and its contents are checked
    // only after both.
    const auto first = state.results();
    state.resetResults();
    const auto second = state.results();
    state.publish(emptyCategoryRows(), {}, std::make_shared<FolderNode>());
    const auto third = state.results();

    EXPECT_LT(first->generation, second->generation);
    EXPECT_LT(second->generation, third->generation);
    EXPECT_EQ(first->categories.at(CategoryId::Junk).fileCount, 3u);
    ASSERT_EQ(first->largeFiles.size(), 1u);
    EXPECT_NE(first->root, nullptr);
    EXPECT_EQ(second->root, nullptr);
}

TEST(ScanStateTest, OutOfRangeCategoriesLookLikeOther) {
    const Rgba other = categoryColor(CategoryId::Other);
    // The valid ids run from 0 to 4, so -1 and 5 lie just outside either end and 1000 far beyond.
    for (int value : {-1, 5, 1000}) {
        const Rgba color = categoryColor(static_cast<CategoryId>(value));
        EXPECT_EQ(color.r, other.r);
        EXPECT_EQ(color.b, other.b);
        EXPECT_STREQ(categoryLabel(static_cast<CategoryId>(value)), "Other");
    }
}

} // namespace
