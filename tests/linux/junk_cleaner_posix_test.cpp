// The junk cleaner with what only Linux has: a child process holding a
// file, HOME, and /tmp as the fallback of TEMP.
#include "fixture_tree.h"
#include "junk_cleaner_fixture.h"
#include "process_fixtures.h"
#include "scoped_environment.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(JunkCleanerTest, AFileHeldOpenSurvivesTheRestGoesAndTheRowKeepsItsTickWithTheReason) {
    FourLocations fixture;
    const std::string held = fixture.scratch.file("temp/app/held.lock", 700);
    fixture.scratch.file("temp/app/stale.tmp", 800);
    fixture.scratch.file("temp/other.tmp", 900);
    ChildHoldingFile child(held, ChildHoldingFile::Hold::Open);
    JunkCleaner cleaner = fixture.cleaner();
    cleanRows(cleaner, {1});

    EXPECT_EQ(cleaner.junkLocations[1].size, 0u);
    EXPECT_EQ(cleaner.junkLocations[1].kept, (KeptEntries{.filesInUse = 1}));
    EXPECT_EQ(cleaner.junkSelected[1], 1) << "only a location left empty loses its tick";
    EXPECT_TRUE(fs::exists(held));
    EXPECT_FALSE(fs::exists(fixture.paths.userTemp + "/app/stale.tmp"));
    EXPECT_FALSE(fs::exists(fixture.paths.userTemp + "/other.tmp"));
}

TEST(JunkCleanerTest, ATempFolderResolvingToHomeIsLeftAloneWithItsSizeAndTick) {
    FourLocations fixture;
    const std::string home = fixture.scratch.folder("home");
    const std::string kept = fixture.scratch.file("home/document.odt", 2048);
    ScopedEnvironment homeVariable("HOME", home);
    fixture.paths.userTemp = fixture.scratch.pathOf("temp-to-home");
    fs::create_directory_symlink(home, fixture.paths.userTemp);
    JunkCleaner cleaner = fixture.cleaner();
    cleanRows(cleaner, {1});

    EXPECT_TRUE(fs::exists(kept));
    EXPECT_EQ(cleaner.junkLocations[1].size, 2048u);
    EXPECT_EQ(cleaner.junkSelected[1], 1);
}

TEST(JunkCleanerTest, ARelativeTempIsNotTakenForTheUsersTemporaryFolder) {
    ScopedEnvironment tmpdir("TMPDIR", std::nullopt);
    ScopedEnvironment temp("TEMP", ".");
    JunkCleaner cleaner; // its folders from the environment, as the program builds them
    buildJunkLocations(cleaner);
    EXPECT_EQ(cleaner.junkLocations[1].path, "/tmp") << "never the folder the program was started from";
}

} // namespace
