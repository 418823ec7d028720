#include "common/format_size.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct SizeCase {
    std::uint64_t bytes;
    const char* text;
};

// Names each case by its byte count, so that the test's name stays the same
// from build to build (printed whole, a case shows where its text lies).
void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.bytes;
}

class FormatSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(FormatSizeTest, PrintsTheUnitChosenBeforeRounding) {
    EXPECT_EQ(formatSize(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, FormatSizeTest,
                         testing::Values(SizeCase{0, "0 B"}, SizeCase{1, "1 B"}, SizeCase{1023, "1023 B"},
                                         SizeCase{1024, "1 KB"}, SizeCase{1535, "1 KB"},
                                         SizeCase{1536, "2 KB"}, SizeCase{2048, "2 KB"},
                                         SizeCase{1048575, "1024 KB"}, SizeCase{1048576, "1.0 MB"},
                                         SizeCase{1572864, "1.5 MB"}, SizeCase{52428800, "50.0 MB"},
                                         SizeCase{1073741823, "1024.0 MB"}, SizeCase{1073741824, "1.00 GB"},
                                         SizeCase{1610612736, "1.50 GB"},
                                         SizeCase{1099511627776ull, "1024.00 GB"},
                                         SizeCase{9223372036854775808ull, "8589934592.00 GB"},
                                         SizeCase{18446744073709551615ull, "17179869184.00 GB"}));

} // namespace
