#include "fixture_tree.h"
#include "process_fixtures.h"
#include "tools/junk_cleaner.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Four fixture folders standing for the four locations; none is a real one.
struct FourLocations {
    FixtureTree scratch;
    JunkFolderPaths paths{scratch.folder("windows/Temp"), scratch.folder("temp"),
                          scratch.folder("thumbnails"), scratch.folder("downloads")};
    int lookups = 0;
    JunkCleaner cleaner() {
        JunkCleaner result;
        result.findFolders = [this] {
            ++lookups;
            return paths;
        };
        return result;
    }
};

TEST(JunkCleanerTest, LocationsHaveTheirNamesInOrderUnmeasured) {
    const auto locations = makeJunkLocations({"/a", "/b", "/c", "/d"});
    ASSERT_EQ(locations.size(), 4u);
    const char* names[] = {"System Temp Folder", "User Temp Folder", "Thumbnail Cache", "Package Cache"};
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

// Builds, measures and ticks the given rows, then runs one deletion pass.
void cleanRows(JunkCleaner& cleaner, std::initializer_list<std::size_t> rows) {
    buildJunkLocations(cleaner);
    measureJunkLocations(cleaner);
    for (std::size_t row : rows) {
        cleaner.junkSelected[row] = 1;
    }
    cleanSelectedLocations(cleaner);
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

TEST(JunkCleanerTest, AFileHeldOpenSurvivesTheRestGoesAndTheRowReadsZeroUnticked) {
    FourLocations fixture;
    const std::string held = fixture.scratch.file("temp/app/held.lock", 700);
    fixture.scratch.file("temp/app/stale.tmp", 800);
    fixture.scratch.file("temp/other.tmp", 900);
    ChildHoldingFile child(held, ChildHoldingFile::Hold::Open);
    JunkCleaner cleaner = fixture.cleaner();
    cleanRows(cleaner, {1});

    EXPECT_EQ(cleaner.junkLocations[1].size, 0u);
    EXPECT_EQ(cleaner.junkSelected[1], 0);
    EXPECT_TRUE(fs::exists(held));
    EXPECT_FALSE(fs::exists(fixture.paths.userTemp + "/app/stale.tmp"));
    EXPECT_FALSE(fs::exists(fixture.paths.userTemp + "/other.tmp"));
}

TEST(JunkCleanerTest, ALinkToAFolderOutsideIsRemovedAndItsTargetSurvives) {
    FourLocations fixture;
    const std::string precious = fixture.scratch.file("precious/data", 5000);
    fs::create_directory_symlink(fixture.scratch.pathOf("precious"), fixture.paths.windowsTemp + "/link");
    JunkCleaner cleaner = fixture.cleaner();
    cleanRows(cleaner, {0});

    EXPECT_EQ(cleaner.junkSelected[0], 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(fixture.paths.windowsTemp + "/link")));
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

} // namespace
