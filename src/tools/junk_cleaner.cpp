#include "tools/junk_cleaner.h"

#include "platform/wording.h"

#include <optional>

JunkCleaner junkCleaner;

std::vector<JunkLocation> makeJunkLocations(const JunkFolderPaths& paths) {
    const auto names = junkLocationNames();
    return {{.name = names[0], .path = paths.windowsTemp},
            {.name = names[1], .path = paths.userTemp},
            {.name = names[2], .path = paths.prefetch},
            {.name = names[3], .path = paths.updateDownloads}};
}

void buildJunkLocations(JunkCleaner& cleaner) {
    if (!cleaner.junkLocations.empty()) {
        return;
    }
    cleaner.junkLocations = makeJunkLocations(cleaner.findFolders());
    cleaner.junkSelected.assign(cleaner.junkLocations.size(), 0);
}

void measureJunkLocations(JunkCleaner& cleaner) {
    if (cleaner.junkAllMeasured) {
        return;
    }
    for (JunkLocation& location : cleaner.junkLocations) {
        if (!location.measured) {
            location.size = measureFolderContents(location.path);
            location.measured = true;
        }
    }
    cleaner.junkAllMeasured = true;
}

bool anyJunkSelected(const JunkCleaner& cleaner) {
    for (const std::int32_t selected : cleaner.junkSelected) {
        if (selected != 0) {
            return true;
        }
    }
    return false;
}

std::uint64_t selectedJunkBytes(const JunkCleaner& cleaner) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < cleaner.junkLocations.size(); ++i) {
        if (cleaner.junkSelected[i] != 0) {
            total += cleaner.junkLocations[i].size;
        }
    }
    return total;
}

void cleanSelectedLocations(JunkCleaner& cleaner) {
    std::optional<FilesInUse> inUse;
    for (std::size_t i = 0; i < cleaner.junkLocations.size(); ++i) {
        if (cleaner.junkSelected[i] == 0) {
            continue;
        }
        if (!inUse) {
            inUse = findFilesInUse();
        }
        if (emptyFolder(cleaner.junkLocations[i].path, *inUse)) {
            cleaner.junkLocations[i].size = 0;
            cleaner.junkSelected[i] = 0;
        }
    }
}
