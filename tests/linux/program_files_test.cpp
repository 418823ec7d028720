// Files that are programs on Linux, met by a real scan: shared objects with
// or without their version, packages and images by extension in any case,
// and files anyone may run that have no extension.
#include "fixture_tree.h"
#include "scan_helpers.h"

#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace scan_helpers;

// Must not be zero: the test reads a file's category from the bytes its folder holds under it, and
// an empty file would match whichever category was expected.
constexpr std::uint64_t caseSize = 1000;

struct Case {
    const char* name;
    unsigned mode;
    CategoryId expected;
};

// The scan's categorySize is indexed by the numeric value of the category.
std::size_t indexOf(CategoryId category) {
    return static_cast<std::size_t>(category);
}

TEST(ProgramFilesTest, EachFileByItsNameAndExecuteBits) {
    // After ".so" only numbers separated by dots count as a version: "6.0.1" passes, while "6a",
    // an empty version and ".sox" end up in Other, and "foo.so.bak" is Junk. Execute bits decide
    // just for names without an extension, and one bit is enough, whether the owner's (0744), the
    // group's (0654) or that of others (0645). With an extension the bits change nothing: run.sh
    // stays Other and notes.txt a Document despite 0755.
    const Case cases[] = {
        {"libc.so.6", 0644, CategoryId::Application},
        {"libx.so", 0644, CategoryId::Application},
        {"x.so.6.0.1", 0644, CategoryId::Application},
        {"LIBZ.SO.1", 0644, CategoryId::Application},
        {"foo.so.bak", 0644, CategoryId::Junk},
        {"libfoo.so.6a", 0644, CategoryId::Other},
        {"libfoo.so.", 0644, CategoryId::Other},
        {"libfoo.sox.6", 0644, CategoryId::Other},
        {"tool.deb", 0644, CategoryId::Application},
        {"tool.RPM", 0644, CategoryId::Application},
        {"Tool.AppImage", 0644, CategoryId::Application},
        {"app.flatpak", 0644, CategoryId::Application},
        {"app.snap", 0644, CategoryId::Application},
        {"installer.run", 0644, CategoryId::Application},
        {"setup.exe", 0644, CategoryId::Application},
        {"script", 0755, CategoryId::Application},
        {"owner-may-run", 0744, CategoryId::Application},
        {"group-may-run", 0654, CategoryId::Application},
        {"others-may-run", 0645, CategoryId::Application},
        {"README", 0644, CategoryId::Other},
        {"run.sh", 0755, CategoryId::Other},
        {"notes.txt", 0755, CategoryId::Document},
    };
    FixtureTree tree;
    // Each file gets a folder of its own, such as case0/libc.so.6, so the totals of that folder
    // describe this one file and a failure can be traced to its row.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string relative = "case" + std::to_string(i) + "/" + cases[i].name;
        tree.file(relative, caseSize);
        tree.setMode(relative, cases[i].mode);
    }
    // Folders named and permitted like programs are never files.
    tree.folder("folders/libc.so.6");
    tree.folder("folders/Tool.AppImage");
    tree.folder("folders/script");
    tree.setMode("folders/script", 0755);
    ScanState state;
    scanToEnd(state, tree.path());
    const auto results = state.results();
    ASSERT_NE(results, nullptr);
    ASSERT_NE(results->root, nullptr);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const FolderNode* folder = childNamed(*results->root, "case" + std::to_string(i));
        ASSERT_NE(folder, nullptr) << cases[i].name;
        // One file, with its full size under the expected category, leaves no room for it to be
        // counted elsewhere.
        EXPECT_EQ(folder->fileCount, 1u) << cases[i].name;
        EXPECT_EQ(folder->categorySize[indexOf(cases[i].expected)], caseSize) << cases[i].name;
    }
    const FolderNode* folders = childNamed(*results->root, "folders");
    ASSERT_NE(folders, nullptr);
    EXPECT_EQ(folders->fileCount, 0u);
    // Summed over the categories, so that a folder wrongly taken for a file would show whichever
    // category it was put in.
    EXPECT_EQ(sum(folders->categorySize), 0u);
}

TEST(ProgramFilesTest, CategoryTotalsOfASmallSystemTree) {
    FixtureTree tree;
    tree.file("usr/lib/libc.so.6", 2000);
    tree.file("usr/lib/libz.so.1.3.1", 300);
    tree.file("usr/lib/libz.so", 0);
    tree.file("usr/bin/tool", 5000);
    tree.setMode("usr/bin/tool", 0755);
    tree.file("usr/bin/helper.sh", 70);
    tree.setMode("usr/bin/helper.sh", 0755);
    tree.file("usr/share/doc/README", 400);
    tree.file("usr/share/doc/guide.pdf", 900);
    tree.file("usr/share/icons/app.png", 600);
    tree.file("var/cache/apt/archives/tool_1.0_amd64.deb", 8000);
    tree.file("var/log/install.log", 50);
    ScanState state;
    scanToEnd(state, tree.path());
    expectConsistentTotals(state);
    const auto results = state.results();
    ASSERT_NE(results, nullptr);

    struct Row {
        CategoryId category;
        std::uint64_t files;
        std::uint64_t bytes;
    };
    // Applications are the three shared objects, the executable tool and the package: 2000 + 300 +
    // 0 + 5000 + 8000 = 15300 bytes. The empty libz.so adds to the count but not to the size.
    // Other holds helper.sh, which its execute bits do not turn into a program, and README: 70 +
    // 400 = 470 bytes.
    const Row expected[] = {
        {CategoryId::Application, 5, 2000 + 300 + 0 + 5000 + 8000},
        {CategoryId::Media, 1, 600},
        {CategoryId::Document, 1, 900},
        {CategoryId::Junk, 1, 50},
        {CategoryId::Other, 2, 70 + 400},
    };
    for (const Row& row : expected) {
        const CategoryStats& stats = results->categories.at(row.category);
        EXPECT_EQ(stats.fileCount, row.files) << stats.label;
        EXPECT_EQ(stats.totalSize, row.bytes) << stats.label;
    }
    EXPECT_EQ(results->categories.at(CategoryId::Application).label, "Applications (.so, .deb)")
        << "a Linux label for what Linux counts as programs";
}

} // namespace
