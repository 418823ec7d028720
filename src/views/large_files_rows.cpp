/*
 * Turns a category into its column text by using its value as a table index, with out-of-range
 * values taking the last text.
 */
#include "views/large_files_rows.h"

#include <array>

const char* largeFileCategoryText(CategoryId category) {
    static constexpr std::array<const char*, categoryCount> texts{"Application", "Media", "Document", "Junk",
                                                                  "Other"};
    const auto index = static_cast<std::int32_t>(category);
    return index >= 0 && index < categoryCount ? texts[index] : texts.back();
}
