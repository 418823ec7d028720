#pragma once

#include "fixture_tree.h"
#include "tools/junk_cleaner.h"

#include <initializer_list>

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

// Builds, measures and ticks the given rows, then runs one deletion pass.
inline void cleanRows(JunkCleaner& cleaner, std::initializer_list<std::size_t> rows) {
    buildJunkLocations(cleaner);
    measureJunkLocations(cleaner);
    for (std::size_t row : rows) {
        cleaner.junkSelected[row] = 1;
    }
    cleanSelectedLocations(cleaner);
}
