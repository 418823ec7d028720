#pragma once

#include "platform/junk_files.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

struct JunkLocation {
    std::string name;
    std::string path;
    std::uint64_t size = 0; // bytes of the regular files below `path`
    bool measured = false;  // the walk has ended, however it ended
};

// The Cleanup tab's own state for the whole run: built and measured the first
// time the tab is drawn, changed afterwards only by its ticks and by deletion
// passes. UI thread only.
struct JunkCleaner {
    std::vector<JunkLocation> junkLocations;
    std::vector<std::int32_t> junkSelected; // parallel to junkLocations: 1 ticked, 0 not
    bool junkAllMeasured = false;
    // Where the four locations are; tests point them at folders of their own.
    std::function<JunkFolderPaths()> findFolders = [] {
        return junkFolderPaths([](const char* name) -> const char* { return std::getenv(name); });
    };
};

// The program's one cleaner, reached by the Cleanup tab.
extern JunkCleaner junkCleaner;

std::vector<JunkLocation> makeJunkLocations(const JunkFolderPaths& paths);

// Builds the four locations, none ticked, unless they exist already.
void buildJunkLocations(JunkCleaner& cleaner);

// Measures every location not measured yet; after the first call it does
// nothing, so sizes are measured once per run.
void measureJunkLocations(JunkCleaner& cleaner);

bool anyJunkSelected(const JunkCleaner& cleaner);
std::uint64_t selectedJunkBytes(const JunkCleaner& cleaner);

// Empties each ticked location. One whose folder was listed to its end drops
// to 0 bytes and loses its tick, whatever stayed in it; one that could not be
// listed, or is protected, keeps both. Files in use are looked up once per
// pass.
void cleanSelectedLocations(JunkCleaner& cleaner);
