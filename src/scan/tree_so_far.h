#pragma once

#include "scan/scan_records.h"

#include <cstddef>
#include <memory>
#include <vector>

enum class FileRecords : bool;

// What a running scan shows of its tree. The walk's own tree changes under
// it until the walk is over, so it is shown through copies, never changed
// once made.

// A copy of the tree below `root` as far as the walk has gone, taken in two
// steps: the folders still being walked while nothing changes them, then the
// finished ones, which nothing changes any more, while the walk goes on.
// Copied are names, kinds and marks; where `files` says so, each folder's
// file records are shared, not copied (a folder still being walked gets a
// block of its own when the walk next adds a file to it). A folder still
// `walking` adds to its own files' totals those of what it holds so far (the
// walk adds a subfolder's totals to its parent's only once the subfolder is
// finished); a finished one's totals are already whole. Each copied folder's
// parent is the walk's own folder, never a copy: a finished folder's copy is
// shared by the copies taken after it (see `shown`), so it outlives the one
// it was first taken with, while the walk's tree outlives every copy
// (ScanResults::walkedTree keeps it) and its readers take only names from
// it. Iterative, so no depth of tree overflows the stack; each step throws
// std::bad_alloc when there is no room.

// A copy of which only the folders still being walked are made.
struct PartialCopy {
    // A place in a copied folder's children that a finished folder of the
    // walk's is to be copied into.
    struct Finished {
        FolderNode* parent;
        std::size_t place;
        const FolderNode* folder;
    };
    std::shared_ptr<FolderNode> root;
    FileRecords files;
    std::vector<FolderNode*> walking; // the copies of folders being walked, each before those below it
    std::vector<Finished> finished;
};

// The first step, while nothing changes the walk's tree. `shown` is the copy
// of the same walk taken last, or null: a folder it holds finished is
// finished still, and is shared from it as it is, so each folder is copied
// once after it finishes, however many copies are taken.
PartialCopy copyWalkingFolders(const FolderNode& root, const FolderNode* shown, FileRecords files);

// The second step, at any time before the walk's tree is let go of: the
// copy made whole and added up.
std::shared_ptr<FolderNode> copyFinishedFolders(PartialCopy copy);

// After a walk that ended early, the folders it never finished (those it had
// found but not taken up yet, and those above them) stay empty or partly
// filled as they are, and no longer count as being walked.
void clearWalkingMarks(FolderNode& root);
