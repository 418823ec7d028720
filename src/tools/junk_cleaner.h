#pragma once

#include "platform/junk_files.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// What the cleaner's worker is doing with a location.
enum class JunkActivity { Idle, Measuring, Deleting };

struct JunkLocation {
    std::string name;
    std::string path;
    std::uint64_t size = 0; // bytes that cleaning would free, as last measured
    bool measured = false;  // a walk has ended, however it ended
    KeptEntries kept = {};  // what the last walk found cleaning would leave, and why
    bool cleaned = false;   // a deletion pass has run over it
    JunkActivity activity = JunkActivity::Idle;
};

// One step the worker has finished with a location.
struct JunkUpdate {
    std::size_t row = 0;
    JunkActivity activity = JunkActivity::Idle;  // what the location is doing from now on
    std::optional<FolderContents> contents = {}; // a walk that ended
    bool cleaned = false;                        // the walk followed a deletion pass,
    bool listed = false;                         // whose listing ran to its end
};

// What the worker hands to the UI thread, guarded by `mutex`: the worker
// adds, the UI thread takes.
struct JunkHandover {
    std::mutex mutex;
    std::vector<JunkUpdate> updates;
    bool finished = false;
};

enum class JunkJob { None, MeasureAll, MeasureSelected, CleanSelected };

// The Cleanup tab's own state for the whole run. Everything but the worker
// and the handover is the UI thread's; the worker gets copies of what it needs
// when a job starts and gives back only through the handover.
struct JunkCleaner {
    std::vector<JunkLocation> junkLocations;
    std::vector<std::int32_t> junkSelected; // parallel to junkLocations: 1 ticked, 0 not
    bool junkAllMeasured = false;
    // Where the four locations are; tests point them at folders of their own.
    std::function<JunkFolderPaths()> findFolders = [] {
        return junkFolderPaths([](const char* name) -> const char* { return std::getenv(name); });
    };
    // The time against which the age of entries is judged; tests move it.
    std::function<std::chrono::system_clock::time_point()> clock = [] {
        return std::chrono::system_clock::now();
    };
    // Called on the worker's thread whenever it has handed something over,
    // so a window that waits for events can be woken to collect it. Set it
    // before any job starts.
    std::function<void()> hasNews;
    // The running job, from its start until its end is collected.
    JunkJob job = JunkJob::None;
    std::shared_ptr<JunkHandover> handover;
    // Declared last, so that it is asked to stop and joined before anything
    // else goes: a deletion stops between two entries.
    std::jthread worker;
};

// The program's one cleaner, reached by the Cleanup tab.
extern JunkCleaner junkCleaner;

std::vector<JunkLocation> makeJunkLocations(const JunkFolderPaths& paths);

// Builds the four locations, none ticked, unless they exist already.
void buildJunkLocations(JunkCleaner& cleaner);

// Each of these starts a job on the worker unless one is running. A job
// first looks up what is in use, then walks its locations in order.

// Measures every location, once per run.
void measureJunkLocations(JunkCleaner& cleaner);
// Measures the ticked locations anew.
void measureSelectedLocations(JunkCleaner& cleaner);
// Empties each ticked location, then measures it again. A location keeps its
// tick unless its listing ran to its end and nothing is left in it.
void cleanSelectedLocations(JunkCleaner& cleaner);

// Takes over what the worker has finished since the last call. UI thread.
void collectJunkWork(JunkCleaner& cleaner);

inline bool junkWorkRunning(const JunkCleaner& cleaner) {
    return cleaner.job != JunkJob::None;
}

bool anyJunkSelected(const JunkCleaner& cleaner);
std::uint64_t selectedJunkBytes(const JunkCleaner& cleaner);

// True when cleaning would find nothing to delete and nothing to keep.
bool holdsNothing(const FolderContents& contents);

// What stayed and why, such as "kept 3 files in use, 2 not permitted";
// empty when nothing is kept.
std::string keptEntriesText(const KeptEntries& kept);
