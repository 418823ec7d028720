#include "fixture_tree.h"
#include "process_fixtures.h"
#include "tools/junk_cleaner.h"

#include <filesystem>
#include <future>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Takes over the worker's results until its job has ended.
void finishWork(JunkCleaner& cleaner) {
    collectJunkWork(cleaner);
    while (junkWorkRunning(cleaner)) {
        std::this_thread::sleep_for(1ms);
        collectJunkWork(cleaner);
    }
}

// Four fixture folders standing for the four locations; none is a real one.
struct FourLocations {
    FixtureTree scratch;
    JunkFolderPaths paths{scratch.folder("windows/Temp"), scratch.folder("temp"),
                          scratch.folder("thumbnails"), scratch.folder("downloads")};
    int lookups = 0;
    // Its clock runs two days ahead, so every entry the fixtures make is old.
    JunkCleaner cleaner() {
        JunkCleaner result;
        result.findFolders = [this] {
            ++lookups;
            return paths;
        };
        result.clock = [] { return std::chrono::system_clock::now() + 48h; };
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
    EXPECT_TRUE(junkWorkRunning(cleaner));
    for (const JunkLocation& location : cleaner.junkLocations) {
        EXPECT_EQ(location.activity, JunkActivity::Measuring);
    }
    finishWork(cleaner);
    EXPECT_TRUE(cleaner.junkAllMeasured);
    const std::uint64_t expected[] = {0, 1536, 2048, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(cleaner.junkLocations[i].size, expected[i]) << i;
        EXPECT_TRUE(cleaner.junkLocations[i].measured) << i;
        EXPECT_EQ(cleaner.junkLocations[i].activity, JunkActivity::Idle) << i;
    }
    fixture.scratch.file("temp/two", 4096);
    measureJunkLocations(cleaner);
    EXPECT_FALSE(junkWorkRunning(cleaner));
    EXPECT_EQ(cleaner.junkLocations[1].size, 1536u);
}

TEST(JunkCleanerTest, MeasuringTheTickedLocationsAnewSeesWhatChangedSince) {
    FourLocations fixture;
    fixture.scratch.file("temp/one", 1000);
    fixture.scratch.file("thumbnails/t.png", 10);
    JunkCleaner cleaner = fixture.cleaner();
    buildJunkLocations(cleaner);
    measureJunkLocations(cleaner);
    finishWork(cleaner);
    cleaner.junkSelected[1] = 1;
    fixture.scratch.file("temp/later", 2'000'000);
    fixture.scratch.file("thumbnails/later.png", 5000);
    measureSelectedLocations(cleaner);
    EXPECT_EQ(cleaner.junkLocations[1].activity, JunkActivity::Measuring);
    EXPECT_EQ(cleaner.junkLocations[2].activity, JunkActivity::Idle) << "unticked rows are left alone";
    finishWork(cleaner);
    EXPECT_EQ(cleaner.junkLocations[1].size, 2'001'000u);
    EXPECT_EQ(cleaner.junkLocations[2].size, 10u);
    EXPECT_EQ(selectedJunkBytes(cleaner), 2'001'000u);
    EXPECT_TRUE(fs::exists(fixture.paths.userTemp + "/later")) << "measuring deletes nothing";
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
    finishWork(cleaner);
    for (std::size_t row : rows) {
        cleaner.junkSelected[row] = 1;
    }
    cleanSelectedLocations(cleaner);
    for (std::size_t row : rows) {
        EXPECT_EQ(cleaner.junkLocations[row].activity, JunkActivity::Deleting) << row;
    }
    finishWork(cleaner);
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
    EXPECT_TRUE(cleaner.junkLocations[0].cleaned);
    EXPECT_FALSE(cleaner.junkLocations[2].cleaned);
    EXPECT_EQ(cleaner.junkLocations[1].kept, KeptEntries{});
}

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

TEST(JunkCleanerTest, ARelativeTempIsNotTakenForTheUsersTemporaryFolder) {
    ScopedEnvironment tmpdir("TMPDIR", std::nullopt);
    ScopedEnvironment temp("TEMP", ".");
    JunkCleaner cleaner; // its folders from the environment, as the program builds them
    buildJunkLocations(cleaner);
    EXPECT_EQ(cleaner.junkLocations[1].path, "/tmp") << "never the folder the program was started from";
}

TEST(JunkCleanerTest, KeptEntriesReadAsCountsWithTheirReasons) {
    struct Case {
        KeptEntries kept;
        const char* text;
    };
    const Case cases[] = {
        {{}, ""},
        {{.filesInUse = 3, .notPermitted = 2}, "kept 3 files in use, 2 not permitted"},
        {{.filesInUse = 1, .foldersInUse = 1}, "kept 1 file in use, 1 folder in use"},
        {{.foldersInUse = 2, .recent = 1}, "kept 2 folders in use, 1 used in the last 24 hours"},
        {{.othersOwn = 1}, "kept 1 of another user"},
        {{.othersOwn = 4, .special = 1, .unreadable = 2},
         "kept 4 of other users, 1 special file, 2 unreadable"},
        {{.special = 2}, "kept 2 special files"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keptEntriesText(c.kept), c.text);
    }
}

TEST(JunkCleanerTest, NoNewJobStartsWhileOneRuns) {
    FourLocations fixture;
    fixture.scratch.file("temp/a", 10);
    JunkCleaner cleaner = fixture.cleaner();
    buildJunkLocations(cleaner);
    measureJunkLocations(cleaner);
    cleaner.junkSelected[1] = 1;
    cleanSelectedLocations(cleaner);
    EXPECT_EQ(cleaner.job, JunkJob::MeasureAll);
    EXPECT_NE(cleaner.junkLocations[1].activity, JunkActivity::Deleting);
    finishWork(cleaner);
    EXPECT_TRUE(fs::exists(fixture.paths.userTemp + "/a"));
}

TEST(JunkCleanerTest, AStoppedCleanerEndsItsDeletionBetweenLocations) {
    FourLocations fixture;
    fixture.scratch.file("windows/Temp/a", 10);
    const std::string later = fixture.scratch.file("temp/b", 20);
    std::promise<void> stopped;
    std::shared_future<void> stoppedSeen = stopped.get_future().share();
    std::promise<void> firstNews;
    bool told = false;
    JunkCleaner cleaner = fixture.cleaner();
    buildJunkLocations(cleaner);
    measureJunkLocations(cleaner);
    finishWork(cleaner);
    // The worker tells of the first location's deletion, then waits until the
    // cleaner has been asked to stop, as closing the window does.
    cleaner.hasNews = [&] {
        if (!told) {
            told = true;
            firstNews.set_value();
            stoppedSeen.wait();
        }
    };
    cleaner.junkSelected = {1, 1, 0, 0};
    cleanSelectedLocations(cleaner);
    firstNews.get_future().wait();
    cleaner.worker.request_stop();
    stopped.set_value();
    cleaner.worker.join();

    EXPECT_TRUE(fs::is_empty(fixture.paths.windowsTemp));
    EXPECT_TRUE(fs::exists(later)) << "the next location is not started";
    collectJunkWork(cleaner);
    EXPECT_FALSE(junkWorkRunning(cleaner)) << "the job still hands over its end";
    EXPECT_FALSE(cleaner.junkLocations[1].cleaned);
}

} // namespace
