#pragma once

#include "fixture_tree.h"
#include "tools/junk_cleaner.h"

#include <chrono>
#include <gtest/gtest.h>
#include <initializer_list>
#include <thread>

using namespace std::chrono_literals;

// Takes over the worker's results until its job has ended.
inline void finishWork(JunkCleaner& cleaner) {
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
    // Its clock runs two days ahead, so every entry the fixtures make is old;
    // nothing is protected, wherever the temporary folder of the tests lies.
    JunkCleaner cleaner() {
        JunkCleaner result;
        result.findFolders = [this] {
            ++lookups;
            return paths;
        };
        result.clock = [] { return std::chrono::system_clock::now() + 48h; };
        result.findProtectedPlaces = [] { return ProtectedPlaces{}; };
        return result;
    }
};

// Builds, measures and ticks the given rows, then runs one deletion pass.
inline void cleanRows(JunkCleaner& cleaner, std::initializer_list<std::size_t> rows) {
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
