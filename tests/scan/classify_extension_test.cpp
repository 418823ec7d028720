#include "scan/classify_extension.h"

#include <gtest/gtest.h>
#include <string_view>

namespace {

struct Case {
    std::string_view extension;
    CategoryId expected;
};

TEST(ClassifyExtensionTest, EachCategoryFromItsShortestAndLongestExtensions) {
    const Case cases[] = {
        {".com", CategoryId::Application}, {".mp3", CategoryId::Media},     {".jpeg", CategoryId::Media},
        {".odt", CategoryId::Document},    {".docx", CategoryId::Document}, {".log", CategoryId::Junk},
        {".cache", CategoryId::Junk},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classifyExtension(c.extension), c.expected) << c.extension;
    }
}

TEST(ClassifyExtensionTest, NearMissesAndUnlistedExtensionsAreOther) {
    using namespace std::string_view_literals;
    const std::string_view others[] = {"",     ".",    ".EXE", ".Pdf", ".jpe",  ".jpegx", ".cach",
                                       ".tem", ".ppt", ".gz",  "exe",  ".exe ", ".ex",    ".exe\0"sv};
    for (std::string_view extension : others) {
        EXPECT_EQ(classifyExtension(extension), CategoryId::Other) << extension;
    }
}

} // namespace
