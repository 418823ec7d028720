#include "scan/classify_extension.h"

#include <gtest/gtest.h>
#include <string_view>

namespace {

struct Case {
    std::string_view extension;
    CategoryId expected;
};

TEST(ClassifyExtensionTest, EveryListedExtensionHasItsCategory) {
    const Case cases[] = {
        {".exe", CategoryId::Application}, {".dll", CategoryId::Application},
        {".msi", CategoryId::Application}, {".sys", CategoryId::Application},
        {".com", CategoryId::Application}, {".bat", CategoryId::Application},
        {".mp4", CategoryId::Media},       {".mkv", CategoryId::Media},
        {".avi", CategoryId::Media},       {".mov", CategoryId::Media},
        {".wmv", CategoryId::Media},       {".png", CategoryId::Media},
        {".jpg", CategoryId::Media},       {".jpeg", CategoryId::Media},
        {".gif", CategoryId::Media},       {".bmp", CategoryId::Media},
        {".webp", CategoryId::Media},      {".mp3", CategoryId::Media},
        {".flac", CategoryId::Media},      {".wav", CategoryId::Media},
        {".aac", CategoryId::Media},       {".pdf", CategoryId::Document},
        {".docx", CategoryId::Document},   {".doc", CategoryId::Document},
        {".txt", CategoryId::Document},    {".xlsx", CategoryId::Document},
        {".xls", CategoryId::Document},    {".pptx", CategoryId::Document},
        {".csv", CategoryId::Document},    {".odt", CategoryId::Document},
        {".tmp", CategoryId::Junk},        {".log", CategoryId::Junk},
        {".bak", CategoryId::Junk},        {".old", CategoryId::Junk},
        {".cache", CategoryId::Junk},      {".dmp", CategoryId::Junk},
        {".etl", CategoryId::Junk},        {".temp", CategoryId::Junk},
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
