// The junk cleaner's file-system services on Windows, on fixture folders
// made through Win32.
#include "fixture_tree.h"
#include "platform/junk_files.h"
#include "platform/windows/wide_text.h"
#include "scoped_environment.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

bool exists(const std::string& path) {
    return GetFileAttributesW(extendedPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(JunkFilesWindowsTest, MeasuringCountsFilesBelowTheFolderButNothingThroughALink) {
    FixtureTree tree;
    tree.file("temp/a.tmp", 1000);
    tree.file("temp/sub/deeper/b.log", 234);
    tree.file("temp/日本語/c.dat", 66);
    tree.file("outside/big.bin", 1000000);
    tree.symlink("temp/link", tree.pathOf("outside"));
    EXPECT_EQ(measureFolderContents(tree.pathOf("temp"), {}).bytes, 1300u);
}

TEST(JunkFilesWindowsTest, MeasuringAMissingFolderGivesZero) {
    FixtureTree tree;
    EXPECT_EQ(measureFolderContents(tree.pathOf("missing"), {}).bytes, 0u);
}

TEST(JunkFilesWindowsTest, EmptyingRemovesEverythingInsideButNotTheFolderNorALinksTarget) {
    FixtureTree tree;
    tree.file("temp/a.tmp", 10);
    tree.file("temp/sub/deeper/b.log", 20);
    tree.file("temp/Données/c", 30);
    const std::string precious = tree.file("outside/precious.doc", 5000);
    tree.file("outside/inner/also.doc", 5);
    tree.symlink("temp/link", tree.pathOf("outside"));
    tree.symlink("temp/sub/deeper-link", tree.pathOf("outside/inner"));

    EXPECT_TRUE(emptyFolder(tree.pathOf("temp"), {}));
    EXPECT_TRUE(exists(tree.pathOf("temp")));
    for (const char* gone : {"temp/a.tmp", "temp/sub/deeper", "temp/Données"}) {
        EXPECT_FALSE(exists(tree.pathOf(gone))) << gone;
    }
    if (folderLinksCanBeRemoved()) {
        EXPECT_FALSE(exists(tree.pathOf("temp/link")));
        EXPECT_FALSE(exists(tree.pathOf("temp/sub")));
    }
    EXPECT_TRUE(exists(precious));
    EXPECT_TRUE(exists(tree.pathOf("outside/inner/also.doc")));
    EXPECT_EQ(measureFolderContents(tree.pathOf("outside"), {}).bytes, 5005u);
}

TEST(JunkFilesWindowsTest, AFileInUseIsWhatWindowsRefusesAndStaysWithItsFolder) {
    FixtureTree tree;
    const std::string held = tree.file("temp/app/held.lock", 700);
    tree.file("temp/app/stale.tmp", 800);
    tree.file("temp/other.tmp", 900);
    const HANDLE open = CreateFileW(extendedPath(held).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(emptyFolder(tree.pathOf("temp"), {}));
    CloseHandle(open);

    EXPECT_TRUE(exists(held));
    EXPECT_FALSE(exists(tree.pathOf("temp/app/stale.tmp")));
    EXPECT_FALSE(exists(tree.pathOf("temp/other.tmp")));
}

TEST(JunkFilesWindowsTest, EmptyingAMissingFolderFails) {
    FixtureTree tree;
    EXPECT_FALSE(emptyFolder(tree.pathOf("missing"), {}));
}

TEST(JunkFilesWindowsTest, TheProfileTheWindowsFolderAndTheDriveRootAreNeverEmptied) {
    FixtureTree tree;
    const std::string profile = tree.folder("profile");
    const std::string kept = tree.file("profile/document.odt", 2048);
    const ScopedEnvironment userProfile("USERPROFILE", profile);
    for (const std::string& folder : {profile, tree.pathOf("profile/"), tree.pathOf("profile/../profile")}) {
        EXPECT_TRUE(isProtectedFolder(folder)) << folder;
        EXPECT_FALSE(emptyFolder(folder, {})) << folder;
    }
    EXPECT_TRUE(exists(kept));
    EXPECT_EQ(measureFolderContents(profile, {}).bytes, 2048u) << "measured all the same";

    const char* windir = std::getenv("WINDIR");
    ASSERT_NE(windir, nullptr);
    EXPECT_TRUE(isProtectedFolder(windir));
    EXPECT_TRUE(isProtectedFolder("C:\\"));
    EXPECT_TRUE(isProtectedFolder("c:/"));
    EXPECT_FALSE(isProtectedFolder(tree.path()));
}

TEST(JunkFilesWindowsTest, ALinkToTheProfileIsProtectedAsTheProfile) {
    FixtureTree tree;
    const std::string profile = tree.folder("profile");
    const std::string kept = tree.file("profile/document.odt", 2048);
    const ScopedEnvironment userProfile("USERPROFILE", profile);
    tree.symlink("temp-to-profile", profile);
    EXPECT_FALSE(emptyFolder(tree.pathOf("temp-to-profile"), {}));
    EXPECT_TRUE(exists(kept));
}

} // namespace
