/*
 * Casts the raw numbers -1 to 5 to CategoryId and checks their texts: 0 to 3 have their own, while
 * 4, 5 and -1 read "Other".
 */
#include "views/large_files_rows.h"

#include <gtest/gtest.h>

namespace {

TEST(LargeFilesRowsTest, CategoryTextsWithOtherForUnknownValues) {
    const std::pair<int, const char*> cases[] = {{0, "Application"}, {1, "Media"}, {2, "Document"},
                                                 {3, "Junk"},        {4, "Other"}, {5, "Other"},
                                                 {-1, "Other"}};
    for (const auto& [value, text] : cases) {
        EXPECT_STREQ(largeFileCategoryText(static_cast<CategoryId>(value)), text) << value;
    }
}

} // namespace
