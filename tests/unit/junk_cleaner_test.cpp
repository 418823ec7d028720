#include "fixture_tree.h"
#include "junk_cleaner_fixture.h"
#include "tools/junk_cleaner.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(JunkCleanerTest, LocationsHaveTheirNamesInOrderUnmeasured) {
    const auto locations = makeJunkLocations({"/a", "/b", "/c", "/d"});
    ASSERT_EQ(locations.size(), 4u);
    const char* names[] = {"Windows Temp Folder", "User Temp Folder", "Prefetch Cache",
                           "Windows Update Downloads"};
    const char* paths[] = {"/a", "/b", "/c", "/d"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(locations[i].name, names[i]);
        EXPECT_EQ(locations[i].path, paths[i]);
        EXPECT_EQ(locations[i].size, 0u);
        EXPECT_FALSE(locations[i].measured);
    }
}

TEST(JunkCleanerTest, TheListIsBuiltOnceWithNothingTicked) {
    FourLocations fixture;
    JunkCleaner cleaner = fixture.cleaner();
    buildJunkLocations(cleaner);
    EXPECT_EQ(cleaner.junkSelected, (std::vector<std::int32_t>{0, 0, 0, 0}));
    cleaner.junkSelected[2] = 1;
    buildJunkLocations(cleaner);
    EXPECT_EQ(fixture.lookups, 1);
    EXPECT_EQ(cleaner.junkSelected, (std::vector<std::int32_t>{0, 0, 1, 0}));
}

TEST(JunkCleanerTest, MeasuringHappensOncePerRun) {
    FourLocations fixture;
    fixture.scratch.file("temp/one", 1536);
    fixture.scratch.file("thumbnails/normal/x.png", 2048);
    JunkCleaner cleaner = fixture.cleaner();
    buildJunkLocations(cleaner);
    measureJunkLocations(cleaner);
    EXPECT_TRUE(cleaner.junkAllMeasured);
    const std::uint64_t expected[] = {0, 1536, 2048, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(cleaner.junkLocations[i].size, expected[i]) << i;
        EXPECT_TRUE(cleaner.junkLocations[i].measured) << i;
    }
    fixture.scratch.file("temp/two", 4096);
    measureJunkLocations(cleaner);
    EXPECT_EQ(cleaner.junkLocations[1].size, 1536u);
}

TEST(JunkCleanerTest, SelectedBytesSumTheTickedLocations) {
    JunkCleaner cleaner;
    cleaner.junkLocations = makeJunkLocations({"/a", "/b", "/c", "/d"});
    const std::uint64_t sizes[] = {10, 200, 3000, 40000};
    for (std::size_t i = 0; i < 4; ++i) {
        cleaner.junkLocations[i].size = sizes[i];
    }
    cleaner.junkSelected = {0, 0, 0, 0};
    EXPECT_FALSE(anyJunkSelected(cleaner));
    EXPECT_EQ(selectedJunkBytes(cleaner), 0u);
    cleaner.junkSelected = {0, 1, 0, 1};
    EXPECT_TRUE(anyJunkSelected(cleaner));
    EXPECT_EQ(selectedJunkBytes(cleaner), 40200u);
    cleaner.junkSelected = {1, 1, 1, 1};
    EXPECT_EQ(selectedJunkBytes(cleaner), 43210u);
}

TEST(JunkCleanerTest, CleaningEmptiesOnlyTheTickedLocationsAndUnticksThem) {
    FourLocations fixture;
    fixture.scratch.file("windows/Temp/a", 100);
    fixture.scratch.file("temp/b/c", 200);
    const std::string untouched = fixture.scratch.file("thumbnails/d", 300);
    JunkCleaner cleaner = fixture.cleaner();
    cleanRows(cleaner, {0, 1});

    EXPECT_TRUE(fs::is_empty(fixture.paths.windowsTemp));
    EXPECT_TRUE(fs::is_empty(fixture.paths.userTemp));
    EXPECT_TRUE(fs::exists(untouched));
    EXPECT_EQ(cleaner.junkSelected, (std::vector<std::int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(cleaner.junkLocations[0].size, 0u);
    EXPECT_EQ(cleaner.junkLocations[1].size, 0u);
    EXPECT_EQ(cleaner.junkLocations[2].size, 300u);
}

TEST(JunkCleanerTest, ALinkToAFolderOutsideIsRemovedAndItsTargetSurvives) {
    FourLocations fixture;
    const std::string precious = fixture.scratch.file("precious/data", 5000);
    fixture.scratch.symlink("windows/Temp/link", fixture.scratch.pathOf("precious"));
    JunkCleaner cleaner = fixture.cleaner();
    cleanRows(cleaner, {0});

    EXPECT_EQ(cleaner.junkSelected[0], 0);
    if (folderLinksCanBeRemoved()) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(fixture.scratch.pathOf("windows/Temp/link"))));
    }
    EXPECT_EQ(fs::file_size(precious), 5000u);
}

TEST(JunkCleanerTest, AMissingFolderKeepsItsTickAndSize) {
    FourLocations fixture;
    fixture.paths.prefetch = fixture.scratch.pathOf("no-such-folder");
    fixture.scratch.file("temp/x", 10);
    JunkCleaner cleaner = fixture.cleaner();
    cleanRows(cleaner, {1, 2});

    EXPECT_EQ(cleaner.junkLocations[2].size, 0u);
    EXPECT_EQ(cleaner.junkSelected[2], 1);
    EXPECT_EQ(cleaner.junkSelected[1], 0) << "the next location is cleaned all the same";
}

} // namespace
