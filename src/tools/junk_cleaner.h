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
    std::string path;       // resolved once measured: the folder a pass would empty
    std::uint64_t size = 0; // bytes the disk would get back, as last measured
    bool measured = false;  // a walk has ended, however it ended
    KeptEntries kept = {};  // what the last walk found cleaning would leave, and why
    bool cleaned = false;   // a deletion pass has run over it
    JunkActivity activity = JunkActivity::Idle;
    std::optional<Refusal> refusal = {}; // set when the folder may never be emptied; it is then never ticked
    // The free space of its filesystem around the last deletion pass.
    std::optional<std::uint64_t> freeBefore = {};
    std::optional<std::uint64_t> freeAfter = {};
};

// One step the worker has finished with a location.
struct JunkUpdate {
    std::size_t row = 0;
    JunkActivity activity = JunkActivity::Idle;   // what the location is doing from now on
    std::optional<ResolvedFolder> resolved = {};  // the folder as the job found it
    std::optional<FolderContents> contents = {};  // a walk that ended
    bool cleaned = false;                         // the walk followed a deletion pass,
    bool listed = false;                          // whose listing ran to its end
    std::optional<std::uint64_t> freeBefore = {}; // and the free space around it
    std::optional<std::uint64_t> freeAfter = {};
};

// What the worker hands to the UI thread, guarded by `mutex`: the worker
// adds, the UI thread takes.
struct JunkHandover {
    std::mutex mutex;
    std::vector<JunkUpdate> updates;
    bool finished = false;
};

enum class JunkJob { None, MeasureAll, MeasureSelected, CleanSelected };

// The Cleanup tab's own state for the whole run, owned by the application,
// which stops its worker before the window goes. Everything but the worker
// and the handover is the UI thread's; the worker gets copies of what it needs
// when a job starts and gives back only through the handover.
struct JunkCleaner {
    std::vector<JunkLocation> junkLocations;
    std::vector<std::int32_t> junkSelected; // parallel to junkLocations: 1 ticked, 0 not
    bool junkAllMeasured = false;
    // Where the four locations are, and the folders none of them may ever
    // empty; tests point them at folders of their own. Both are asked on the
    // UI thread.
    std::function<JunkFolderPaths()> findFolders = [] {
        return junkFolderPaths([](const char* name) -> const char* { return std::getenv(name); });
    };
    std::function<ProtectedPlaces()> findProtectedPlaces = [] {
        return protectedPlaces([](const char* name) -> const char* { return std::getenv(name); });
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

std::vector<JunkLocation> makeJunkLocations(const JunkFolderPaths& paths);

// Builds the four locations, none ticked, unless they exist already.
void buildJunkLocations(JunkCleaner& cleaner);

// Each of these starts a job on the worker unless one is running. A job
// first looks up what is in use, then resolves and walks its locations in
// order; a location found protected is neither walked nor emptied.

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
// The sizes of the ticked locations; a refused one counts nothing.
std::uint64_t selectedJunkBytes(const JunkCleaner& cleaner);

// True when cleaning would find nothing to delete and nothing to keep.
bool holdsNothing(const FolderContents& contents);

// What stayed and why, such as "kept 3 files in use, 2 not permitted";
// empty when nothing is kept.
std::string keptEntriesText(const KeptEntries& kept);

// Why a location is not cleaned, such as "Not cleaned: it holds the home
// folder /home/alice".
std::string refusalText(const Refusal& refusal, const std::string& location);

// What a deletion pass gave back to its filesystem, such as "1.2 GB more free
// space on its disk (3.4 GB before, 4.6 GB after)"; empty unless both figures
// are known.
std::string freedSpaceText(const JunkLocation& location);
