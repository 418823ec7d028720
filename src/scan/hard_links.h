#pragma once

#include "platform/file_identity.h"
#include "scan/scan_records.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// Files with several names (hard links) count once, under the first of
// their names a sequential walk would meet, whichever thread of a parallel
// walk met which name first. Names the listing marks as linked wait for the
// end of the walk; names that only may be linked are claimed as the walk
// meets them, so that the usual file, which has one name, counts at once.

// One name of a file, where the walk met it: enough to count the file there later.
struct FileName {
    FileIdentity identity;
    FolderNode* folder;
    std::uint64_t size;
    std::uint64_t allocated;
    std::uint32_t position;      // in its folder's listing
    std::uint32_t foldersBefore; // of its folder's subfolders, those listed before it
    CategoryId category;
    std::uint32_t place; // among its folder's kept file records, were it counted there now
};

// A name of a file with several names, counted after the walk. `name` is
// empty when the file is small enough never to need it (it can never be a
// large file).
struct LinkedName : FileName {
    std::string name;
};

// The files met so far that may have other names, each by the first name
// that claimed it. Records sit in a deque found through a flat table of
// their numbers: some 56 bytes a file, freed in a few large pieces.
class HardLinks {
  public:
    // Any thread, during the walk. Records this name of a file that may have
    // others. True when the caller is to count the file here and now: this
    // is its first name and it is not large (a large one waits for the end,
    // so the large-file lists never need to forget one). False when the
    // file waits for the end; if it was counted at once under its first
    // name, that name is marked to be taken back (forEachTakenBack).
    bool claim(const FileName& file);

    // After the walk. Each name that claim() let count at once and that
    // another name turned up for since, once.
    void forEachTakenBack(const std::function<void(const FileName&)>& visit) const;

  private:
    std::size_t slotOf(const FileIdentity& identity) const;
    void grow();

    std::mutex mutex;
    // Guarded by mutex while threads run.
    std::deque<FileName> records;
    std::vector<std::uint32_t> slots; // a record's number from 1, 0 for none; at most half full
    std::vector<std::size_t> takenBack;
};

// How one linked name changes the totals once the walk is over.
enum class LinkedCount { Counted, TakenBack };

// After the walk, on the worker alone. Takes back from their folders the
// names that were counted too soon, and counts each file of `linked` once,
// under its first name in pre-order, in its folder and every folder above.
// `alsoCount` is told of each change, for the category rows, the large
// files and the counters. Its cost grows with the linked files, not with
// the tree, so a stopped walk ends soon whatever it gathered.
void countHardLinks(std::vector<LinkedName> linked, const HardLinks& links,
                    const std::function<void(const LinkedName&, LinkedCount)>& alsoCount);
