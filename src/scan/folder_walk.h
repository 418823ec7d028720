#pragma once

#include "platform/directory_walk.h"
#include "scan/scan_records.h"
#include "scan/thread_growth.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

// How much of a folder taken up by the walk could be read.
enum class FolderReading {
    Whole,      // listed in full, or gone since it was found: nothing missed
    InPart,     // part of what it holds, or all of it, could not be read
    OtherMount, // another file system is mounted there: not opened, on purpose
};

// A regular file of a folder's listing.
struct FoundFile {
    const FolderEntry& entry;    // of kind File
    std::uint32_t position;      // in the order its folder's entries came
    std::uint32_t foldersBefore; // folderFound events of its folder before it
};

// Receives what a FolderWalk finds; the walk only emits, and whoever builds
// something of it (a tree, counts, a stream) only receives. Calls come from
// several threads at once. Each names its lane, the number of the thread
// making it (0 for the thread that called run, then 1, 2, ..., below the
// most threads the plan given to run allows), so a sink can keep what one
// thread gathers apart from the others without locks.
//
// The events of a folder F, in this order:
//   1. For each entry of F's listing, as the listing comes, on the lane that
//      took F up:
//      - progressDue(F, name) first, on the first entry a lane examines and
//        on every hundredth after it (folders and other entries included);
//      - folderFound(F, name, ...) for a folder, which returns the sink's
//        record of it; every event of that subfolder comes after;
//      - fileFound(F, ...) for a regular file; other entries give no event.
//   2. folderListed(F, reading), on the same lane: once F's listing is over
//      or was cut short by a stop, or F could not be opened or was left
//      unopened.
//   3. folderFinished(F): once F's listing is over and every subfolder it
//      found is finished; after the folderFinished of each of them that was
//      taken up, on whichever lane finished the last (after the walk's
//      threads are joined, on lane 0).
// A walk that ends early (stopped, or failed) leaves the folders not taken up
// yet without events of their own: they count as finished at once. A folder
// taken up always comes to step 3, the root included, even when its listing
// was cut short or an event for it threw (without step 2 when something
// threw); all of that before run returns. A folder's entries are never held
// whole: a stop keeps what the sink was told of.
//
// Any call but folderFinished may throw (running out of memory, say): the
// walk then ends early as if stopped, and failure() says why.
class WalkSink {
  public:
    virtual void folderListed(unsigned lane, FolderNode& folder, FolderReading reading) = 0;
    virtual void progressDue(unsigned lane, FolderNode& folder, std::string_view name) = 0;
    // The sink's record of a folder: the walk never looks inside one, it only
    // hands it back. Only a folder of kind Folder is listed in turn.
    virtual FolderNode& folderFound(unsigned lane, FolderNode& folder, std::string_view name,
                                    FolderKind kind) = 0;
    virtual void fileFound(unsigned lane, FolderNode& folder, const FoundFile& file) = 0;
    virtual void folderFinished(unsigned lane, FolderNode& folder) noexcept = 0;

  protected:
    ~WalkSink() = default;
};

// Lists the folders below a root on several threads and tells a sink what
// it finds. Each folder is listed by one thread; a folder's subfolders are
// opened relative to it, so depth is limited neither by the length of a
// path nor by names further up, and the walk stays on the root's mount.
class FolderWalk {
  public:
    FolderWalk(WalkSink& sink, std::string rootPath, FolderNode& root);
    ~FolderWalk();
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;

    // Runs the walk on the threads `plan` chooses, this one included, adding
    // threads while it runs as far as the plan's choice says (from another
    // thread, which only measures and sleeps); returns when it is done,
    // `stop` was requested, or it failed, with every started thread joined.
    // Threads that cannot be started leave the work to the others. Once per
    // walk.
    void run(const ThreadPlan& plan, std::stop_token stop);
    // The same on exactly `threads` threads.
    void run(unsigned threads, std::stop_token stop);

    // After run: the exception that ended the walk early, if one did (the
    // first, when several threads failed).
    std::exception_ptr failure() const;

    // After run: how many threads walked, this one included.
    unsigned threadsStarted() const;

  private:
    struct Shared;
    std::unique_ptr<Shared> shared;
};
