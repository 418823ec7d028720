/*
 * Checks the cleaner's state through its whole cycle: build the list, measure it, tick rows,
 * delete, and collect the results. Measuring and deleting run on a worker thread, and the
 * cleaner's rows change when collectJunkWork takes the results over, so a test calls finishWork
 * before it reads sizes or ticks. Rows are addressed by index in the order of JunkFolderPaths:
 * windowsTemp, userTemp, prefetch, updateDownloads. The tests that touch the disk work in fixture
 * folders with a clock set ahead, while those for texts and sums fill in plain values and start no
 * job.
 */
#include "fixture_tree.h"
#include "junk_cleaner_fixture.h"
#include "platform/wording.h"
#include "tools/junk_cleaner.h"

#include <filesystem>
#include <future>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(JunkCleanerTest, LocationsHaveTheirNamesInOrderUnmeasured) {
    const auto locations = makeJunkLocations({"/a", "/b", "/c", "/d"});
    ASSERT_EQ(locations.size(), 4u);
    const auto names = junkLocationNames();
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
    // The second build neither looks the folders up again nor clears the tick set in between, so
    // it can be called repeatedly without losing the user's choice.
    EXPECT_EQ(fixture.lookups, 1);
    EXPECT_EQ(cleaner.junkSelected, (std::vector<std::int32_t>{0, 0, 1, 0}));
}

TEST(JunkCleanerTest, MeasuringHappensOncePerRun) {
    FourLocations fixture;
    fixture.scratch.filledFile("temp/one", 4096);
    fixture.scratch.filledFile("thumbnails/normal/x.png", 8192);
    JunkCleaner cleaner = fixture.cleaner();
    buildJunkLocations(cleaner);
    measureJunkLocations(cleaner);
    // This holds however fast the worker is: a job counts as running until collectJunkWork has
    // taken over its end, and the rows keep showing Measuring until then.
    EXPECT_TRUE(junkWorkRunning(cleaner));
    for (const JunkLocation& location : cleaner.junkLocations) {
        EXPECT_EQ(location.activity, JunkActivity::Measuring);
    }
    finishWork(cleaner);
    EXPECT_TRUE(cleaner.junkAllMeasured);
    const std::uint64_t expected[] = {0, 4096, 8192, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(cleaner.junkLocations[i].size, expected[i]) << i;
        EXPECT_TRUE(cleaner.junkLocations[i].measured) << i;
        EXPECT_EQ(cleaner.junkLocations[i].activity, JunkActivity::Idle) << i;
    }
    fixture.scratch.file("temp/two", 4096);
    // Once junkAllMeasured is set this call starts no job, so the file added just before does not
    // show and the size stays at 4096. Fresh figures come from measureSelectedLocations, tested
    // next.
    measureJunkLocations(cleaner);
    EXPECT_FALSE(junkWorkRunning(cleaner));
    EXPECT_EQ(cleaner.junkLocations[1].size, 4096u);
}

TEST(JunkCleanerTest, MeasuringTheTickedLocationsAnewSeesWhatChangedSince) {
    FourLocations fixture;
    fixture.scratch.filledFile("temp/one", 4096);
    fixture.scratch.filledFile("thumbnails/t.png", 4096);
    JunkCleaner cleaner = fixture.cleaner();
    buildJunkLocations(cleaner);
    measureJunkLocations(cleaner);
    finishWork(cleaner);
    cleaner.junkSelected[1] = 1;
    // Both folders grow, but only row 1 is ticked: its size becomes 4096 + 1,998,848 = 2,002,944,
    // while row 2 keeps the 4096 of the first measurement.
    fixture.scratch.filledFile("temp/later", 1'998'848);
    fixture.scratch.file("thumbnails/later.png", 5000);
    measureSelectedLocations(cleaner);
    EXPECT_EQ(cleaner.junkLocations[1].activity, JunkActivity::Measuring);
    EXPECT_EQ(cleaner.junkLocations[2].activity, JunkActivity::Idle) << "unticked rows are left alone";
    finishWork(cleaner);
    EXPECT_EQ(cleaner.junkLocations[1].size, 2'002'944u);
    EXPECT_EQ(cleaner.junkLocations[2].size, 4096u);
    EXPECT_EQ(selectedJunkBytes(cleaner), 2'002'944u);
    EXPECT_TRUE(fs::exists(fixture.paths.userTemp + "/later")) << "measuring deletes nothing";
}

TEST(JunkCleanerTest, SelectedBytesSumTheTickedLocations) {
    JunkCleaner cleaner;
    cleaner.junkLocations = makeJunkLocations({"/a", "/b", "/c", "/d"});
    // Each size fills a decimal place of its own, so a wrong sum shows which row was missed or
    // added: rows 1 and 3 give 200 + 40000 = 40200.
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
    const std::string untouched = fixture.scratch.filledFile("thumbnails/d", 12288);
    JunkCleaner cleaner = fixture.cleaner();
    cleanRows(cleaner, {0, 1});

    EXPECT_TRUE(fs::is_empty(fixture.paths.windowsTemp));
    EXPECT_TRUE(fs::is_empty(fixture.paths.userTemp));
    EXPECT_TRUE(fs::exists(untouched));
    EXPECT_EQ(cleaner.junkSelected, (std::vector<std::int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(cleaner.junkLocations[0].size, 0u);
    EXPECT_EQ(cleaner.junkLocations[1].size, 0u);
    // A row that was not ticked keeps its measured size; only the cleaned rows drop to zero.
    EXPECT_EQ(cleaner.junkLocations[2].size, 12288u);
    EXPECT_TRUE(cleaner.junkLocations[0].cleaned);
    EXPECT_FALSE(cleaner.junkLocations[2].cleaned);
    EXPECT_EQ(cleaner.junkLocations[1].kept, KeptEntries{});
}

TEST(JunkCleanerTest, ALinkToAFolderOutsideIsRemovedAndItsTargetSurvives) {
    FourLocations fixture;
    const std::string precious = fixture.scratch.file("precious/data", 5000);
    fixture.scratch.symlink("windows/Temp/link", fixture.scratch.pathOf("precious"));
    JunkCleaner cleaner = fixture.cleaner();
    cleanRows(cleaner, {0});

    EXPECT_EQ(cleaner.junkSelected[0], 0);
    // Whether the link itself can go depends on the platform, so that is checked only where
    // removal is possible. The target must survive in either case.
    if (folderLinksCanBeRemoved()) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(fixture.scratch.pathOf("windows/Temp/link"))));
    }
    EXPECT_EQ(fs::file_size(precious), 5000u);
}

TEST(JunkCleanerTest, AMissingFolderKeepsItsTickAndSize) {
    FourLocations fixture;
    // Row 2 now points to nothing. The change must come before the list is built, because the
    // paths are looked up just once, at that moment.
    fixture.paths.prefetch = fixture.scratch.pathOf("no-such-folder");
    fixture.scratch.file("temp/x", 10);
    JunkCleaner cleaner = fixture.cleaner();
    cleanRows(cleaner, {1, 2});

    EXPECT_EQ(cleaner.junkLocations[2].size, 0u);
    // The tick is cleared only for a location that was worked through. This one could not be
    // opened, so it stays ticked and its size stays at the zero it was measured with.
    EXPECT_EQ(cleaner.junkSelected[2], 1);
    EXPECT_EQ(cleaner.junkSelected[1], 0) << "the next location is cleaned all the same";
}

TEST(JunkCleanerTest, KeptEntriesReadAsCountsWithTheirReasons) {
    struct Case {
        KeptEntries kept;
        const char* text;
    };
    // Counts of zero are left out, and a record without any gives an empty text. The word "kept"
    // stands once in front, and the number decides between "file" and "files" or "another user"
    // and "other users".
    const Case cases[] = {
        {{}, ""},
        {{.filesInUse = 3, .notPermitted = 2}, "kept 3 files in use, 2 not permitted"},
        {{.filesInUse = 1, .foldersInUse = 1}, "kept 1 file in use, 1 folder in use"},
        {{.foldersInUse = 2, .recent = 1}, "kept 2 folders in use, 1 used in the last 24 hours"},
        {{.othersOwn = 1}, "kept 1 of another user"},
        {{.othersOwn = 4, .special = 1, .unreadable = 2},
         "kept 4 of other users, 1 special file, 2 unreadable"},
        {{.special = 2}, "kept 2 special files"},
        {{.recent = 1, .excluded = 3}, "kept 1 used in the last 24 hours, 3 excluded by the system"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keptEntriesText(c.kept), c.text);
    }
}

TEST(JunkCleanerTest, ARefusalSaysWhetherTheLocationIsHoldsOrLiesInTheProtectedFolder) {
    struct Case {
        Refusal refusal;
        const char* location;
        const char* text;
    };
    // The wording follows from the two paths and the flag: equal paths read as "it is", a set flag
    // as "it holds", and otherwise the location "lies in" the protected folder. The kind supplies
    // the noun, such as "system folder" or "home folder".
    const Case cases[] = {
        {{ProtectedKind::System, "/usr", false}, "/usr", "Not cleaned: it is the system folder /usr"},
        {{ProtectedKind::System, "/usr", false},
         "/usr/local",
         "Not cleaned: it lies in the system folder /usr"},
        {{ProtectedKind::Home, "/home/alice", true},
         "/home",
         "Not cleaned: it holds the home folder /home/alice"},
        {{ProtectedKind::UserFolder, "/home/alice/Pictures", false},
         "/home/alice/Pictures",
         "Not cleaned: it is the user folder /home/alice/Pictures"},
        {{ProtectedKind::DriveRoot, "U:\\", false}, "U:\\", "Not cleaned: it is the root of the drive U:\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusalText(c.refusal, c.location), c.text);
    }
}

TEST(JunkCleanerTest, TheFreedSpaceIsTheGainInFreeSpaceAndNeverLessThanNothing) {
    JunkLocation location;
    EXPECT_EQ(freedSpaceText(location), "") << "not cleaned yet";
    location.freeBefore = 3ull << 30;
    // 3 GB plus 512 MB is 3.5 GB, so the gain reads as 512.0 MB.
    location.freeAfter = (3ull << 30) + (512ull << 20);
    EXPECT_EQ(freedSpaceText(location),
              "512.0 MB more free space on its disk (3.00 GB before, 3.50 GB after)");
    location.freeAfter = (3ull << 30) - 4096; // something else wrote meanwhile
    // The difference would be -4096 bytes, which in unsigned arithmetic would wrap round to an
    // enormous gain; it is shown as 0 B instead. The loss is too small to change the rounded 3.00
    // GB.
    EXPECT_EQ(freedSpaceText(location), "0 B more free space on its disk (3.00 GB before, 3.00 GB after)");
}

TEST(JunkCleanerTest, NoNewJobStartsWhileOneRuns) {
    FourLocations fixture;
    fixture.scratch.file("temp/a", 10);
    JunkCleaner cleaner = fixture.cleaner();
    buildJunkLocations(cleaner);
    measureJunkLocations(cleaner);
    cleaner.junkSelected[1] = 1;
    // The measuring job has not been collected yet, so this request is dropped, not queued: the
    // file is still there after finishWork.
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
    // The promises and the flag are declared before the cleaner whose callback refers to them, so
    // they outlive it. The worker reports through firstNews and then blocks on stoppedSeen, which
    // fixes the order of events without any sleeping.
    std::promise<void> stopped;
    std::shared_future<void> stoppedSeen = stopped.get_future().share();
    std::promise<void> firstNews;
    bool told = false;
    JunkCleaner cleaner = fixture.cleaner();
    buildJunkLocations(cleaner);
    measureJunkLocations(cleaner);
    // The measuring has to be over before the callback is set, or its news would use up the one
    // pause meant for the deletion.
    finishWork(cleaner);
    // The worker tells of the first location's deletion, then waits until the
    // cleaner has been asked to stop, as closing the window does.
    cleaner.hasNews = [&] {
        // Only the first call pauses. Setting the promise a second time would throw, and later
        // news must pass without waiting.
        if (!told) {
            told = true;
            firstNews.set_value();
            stoppedSeen.wait();
        }
    };
    cleaner.junkSelected = {1, 1, 0, 0};
    cleanSelectedLocations(cleaner);
    firstNews.get_future().wait();
    // The stop is requested before the worker is let go. In the other order it could start on the
    // second location before it saw the request.
    cleaner.worker.request_stop();
    stopped.set_value();
    // A stop request does not wait for anything; joining makes sure that the worker touches no
    // more files when the folders are examined.
    cleaner.worker.join();

    EXPECT_TRUE(fs::is_empty(fixture.paths.windowsTemp));
    EXPECT_TRUE(fs::exists(later)) << "the next location is not started";
    collectJunkWork(cleaner);
    EXPECT_FALSE(junkWorkRunning(cleaner)) << "the job still hands over its end";
    EXPECT_FALSE(cleaner.junkLocations[1].cleaned);
}

} // namespace
