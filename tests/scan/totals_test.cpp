/*
 * Checks the unsigned 64-bit arithmetic behind a folder's totals, first on single additions and
 * subtractions and then through addTotals, which adds the size, file count and category sizes of
 * one folder into another.
 */
#include "scan/scan_records.h"
#include "scan/totals.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

// Two halves make 2^64, the smallest sum that no longer fits, while half and half - 1 make exactly
// largestTotal, 2^64 - 1.
constexpr std::uint64_t half = std::uint64_t{1} << 63; // 2^63

TEST(TotalsTest, SumsSaturateAtTheLargestValueInsteadOfWrapping) {
    struct Case {
        std::uint64_t total, part, sum;
    };
    for (const Case& c :
         {Case{0, 0, 0}, Case{1, 2, 3}, Case{half - 1, half - 1, largestTotal - 1},
          Case{half, half - 1, largestTotal}, Case{half, half, largestTotal},
          Case{largestTotal - 1, 2, largestTotal}, Case{largestTotal, largestTotal, largestTotal},
          Case{largestTotal, 0, largestTotal}}) {
        EXPECT_EQ(addSaturating(c.total, c.part), c.sum) << c.total << " + " << c.part;
        EXPECT_EQ(addSaturating(c.part, c.total), c.sum) << c.part << " + " << c.total;
    }
}

TEST(TotalsTest, TakingBackLeavesASaturatedTotalWhereItIs) {
    struct Case {
        std::uint64_t total, part, left;
    };
    // A part larger than the total leaves 0. What was cut off a saturated total is lost, so its
    // true rest is unknown and it stays; one below the limit, 5 still comes off.
    for (const Case& c : {Case{10, 3, 7}, Case{10, 10, 0}, Case{3, 10, 0},
                          Case{largestTotal, 5, largestTotal}, Case{largestTotal - 1, 5, largestTotal - 6}}) {
        EXPECT_EQ(takeBackSaturating(c.total, c.part), c.left) << c.total << " - " << c.part;
    }
}

// Three files of 2^63 - 1 bytes in three folders: the folder above holds at
// least as much as each of them, in its total and in its category.
TEST(TotalsTest, AFolderAboveHugeFoldersHoldsAtLeastEachOfThem) {
    FolderNode above;
    FolderNode below;
    below.totalSize = half - 1;
    below.fileCount = 1;
    below.categorySize[static_cast<int>(CategoryId::Media)] = half - 1;
    // The size goes to 2^63 - 1, then 2^64 - 2, then past the limit, so only the third round
    // saturates.
    for (int i = 0; i < 3; ++i) {
        addTotals(above, below);
        EXPECT_GE(above.totalSize, below.totalSize) << i;
        EXPECT_GE(above.categorySize[static_cast<int>(CategoryId::Media)], below.totalSize) << i;
    }
    EXPECT_EQ(above.totalSize, largestTotal);
    EXPECT_EQ(above.fileCount, 3u);
    EXPECT_EQ(above.categorySize[static_cast<int>(CategoryId::Media)], largestTotal);
    EXPECT_EQ(above.categorySize[static_cast<int>(CategoryId::Other)], 0u);
}

} // namespace
