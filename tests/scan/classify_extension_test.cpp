/*
 * Tests how files are sorted into categories, first by extension alone and then by whole file
 * name. classifyExtension wants the exact lower-case extension with its dot, while classifyFile
 * accepts a name in any case and also weighs the system's program rules and the execute bit.
 */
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
    // Upper case, a missing dot, a trailing space or one letter more or less than a listed
    // extension all give Other. The sv suffix keeps the zero byte in the last entry; without it
    // the text would end there and equal ".exe".
    const std::string_view others[] = {"",     ".",    ".EXE", ".Pdf", ".jpe",  ".jpegx", ".cach",
                                       ".tem", ".ppt", ".gz",  "exe",  ".exe ", ".ex",    ".exe\0"sv};
    for (std::string_view extension : others) {
        EXPECT_EQ(classifyExtension(extension), CategoryId::Other) << extension;
    }
}

// A system with two program extensions of its own and versioned shared
// objects, and one with neither, as Windows.
constexpr std::string_view extraProgramExtensions[] = {".so", ".appimage"};

struct FileCase {
    std::string_view name;
    bool executable;
    CategoryId withExtras;
    CategoryId withoutExtras;
};

TEST(ClassifyFileTest, ByNameInAnyCaseByTheSystemsRulesAndByExecuteBits) {
    const ProgramFileRules withExtras{extraProgramExtensions, true};
    const ProgramFileRules withoutExtras{};
    // After ".so" only dot-separated numbers count as a version, so .6.0.12 passes while .6a, ..6
    // and a lone dot do not. The execute bit decides only for names without an extension: "script"
    // and ".profile" become applications, but "run.sh", "notes.txt" and "name." do not. In
    // "foo.so.bak" the last extension wins.
    const FileCase cases[] = {
        {"Setup.EXE", false, CategoryId::Application, CategoryId::Application},
        {"Movie.MkV", false, CategoryId::Media, CategoryId::Media},
        {"libc.so.6", false, CategoryId::Application, CategoryId::Other},
        {"libfoo.So.6.0.12", false, CategoryId::Application, CategoryId::Other},
        {"libx.SO", false, CategoryId::Application, CategoryId::Other},
        {"Tool.AppImage", false, CategoryId::Application, CategoryId::Other},
        {"foo.so.bak", false, CategoryId::Junk, CategoryId::Junk},
        {"libfoo.so.6a", false, CategoryId::Other, CategoryId::Other},
        {"libfoo.so..6", false, CategoryId::Other, CategoryId::Other},
        {"libfoo.so.", false, CategoryId::Other, CategoryId::Other},
        {"so.6", false, CategoryId::Other, CategoryId::Other},
        {"script", true, CategoryId::Application, CategoryId::Application},
        {"script", false, CategoryId::Other, CategoryId::Other},
        {".profile", true, CategoryId::Application, CategoryId::Application},
        {"run.sh", true, CategoryId::Other, CategoryId::Other},
        {"notes.txt", true, CategoryId::Document, CategoryId::Document},
        {"archive.tar.gz", false, CategoryId::Other, CategoryId::Other},
        {"name.", true, CategoryId::Other, CategoryId::Other},
        {"x.averyveryverylongextension", false, CategoryId::Other, CategoryId::Other},
    };
    for (const auto& c : cases) {
        // Each name goes through both rule sets, so a system's extra rules cannot leak into one
        // that has none.
        EXPECT_EQ(classifyFile(c.name, c.executable, withExtras), c.withExtras) << c.name;
        EXPECT_EQ(classifyFile(c.name, c.executable, withoutExtras), c.withoutExtras) << c.name;
    }
}

} // namespace
