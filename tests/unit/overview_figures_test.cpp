/*
 * Checks the pure functions behind the overview's bars, button and status at their limits: colour,
 * fractions, label length and failure texts. Each takes plain values and returns a result, so the
 * tests share no state.
 */
#include "platform/wording.h"
#include "views/overview_figures.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t gib = 1073741824;

TEST(OverviewFiguresTest, UsageBarIsBlueUpTo80PercentAndRedAbove) {
    EXPECT_EQ(usageBarColor(80.0f).r, 0.25f);
    EXPECT_EQ(usageBarColor(80.1f).r, 0.90f);
    EXPECT_EQ(usageBarColor(0).b, 0.95f);
}

TEST(OverviewFiguresTest, ProgressIsAShareOfTheUsedSpaceCappedAtOne) {
    // The scanned amount is in bytes but the used space in whole gigabytes: 256 GiB of 512 gives
    // 0.5.
    EXPECT_FLOAT_EQ(scanProgressFraction(256 * gib, 512), 0.5f);
    EXPECT_FLOAT_EQ(scanProgressFraction(1024 * gib, 512), 1.0f);
    // A used space of zero gives an empty bar instead of a division by zero.
    EXPECT_FLOAT_EQ(scanProgressFraction(5 * gib, 0), 0.0f);
}

// A category's bar is its share of what was scanned, whatever the drive
// holds: a scan of one folder fills the bars as one of the whole drive does.
TEST(OverviewFiguresTest, CategoryBarsAreSharesOfTheScannedBytes) {
    EXPECT_FLOAT_EQ(categoryShare(3 * gib, 6 * gib), 0.5f);
    EXPECT_FLOAT_EQ(categoryShare(4096, 4096), 1.0f);
    EXPECT_FLOAT_EQ(categoryShare(0, 4096), 0.0f);
    EXPECT_FLOAT_EQ(categoryShare(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(categoryShare(~0ull, ~0ull), 1.0f) << "no overflow at the top";
}

TEST(OverviewFiguresTest, ScanButtonNamesAChosenFolderOnOneLineKeepingItsLast42BytesPastFortyFive) {
    const std::string tail(42, 'x');
    // A choice equal to the second argument counts as the default and keeps the standard text.
    EXPECT_EQ(scanButtonLabel("/", "/"), scanButtonText("/"));
    EXPECT_EQ(scanButtonLabel("abc" + tail, "/"), "Scan abc" + tail);
    // 45 bytes fit whole; at 46, three dots and the last 42 bytes make 45 again.
    EXPECT_EQ(scanButtonLabel("abcd" + tail, "/"), "Scan ..." + tail);
    EXPECT_EQ(scanButtonLabel("/a\nb\x1b", "/"), "Scan /a?b?");
}

TEST(OverviewFiguresTest, PercentTextHasOneDecimal) {
    EXPECT_EQ(percentText(100.0f), "100.0%");
    EXPECT_EQ(percentText(80.04f), "80.0%");
    EXPECT_EQ(percentText(0), "0.0%");
}

TEST(OverviewFiguresTest, OnlyAStatusOtherThanCompleteOrStoppedIsAFailure) {
    struct Case {
        std::string status;
        bool failure;
    };
    // The match is exact: a trailing space or an added reason makes a failure.
    for (const Case& c :
         {Case{"", false}, Case{"Scan complete!", false}, Case{"Scan stopped.", false},
          Case{"Scan stopped: out of memory.", true},
          Case{"Scan failed: the scan thread could not be started.", true}, Case{"Scan complete! ", true}}) {
        EXPECT_EQ(isScanFailure(c.status), c.failure) << '"' << c.status << '"';
    }
}

} // namespace
