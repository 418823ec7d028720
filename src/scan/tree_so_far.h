#pragma once

#include "scan/scan_records.h"

#include <memory>

enum class FileRecords : bool;

// What a running scan shows of its tree. The walk's own tree changes under
// it until the walk is over, so it is shown through copies, each taken while
// nothing changes it and never changed after.

// A copy of the tree below `root` as far as the walk has gone, with nothing
// shared with it: names, kinds, marks and, where `files` says so, each
// folder's file records. A folder still `walking` adds to its own files'
// totals those of what it holds so far (the walk adds a subfolder's totals
// to its parent's only once the subfolder is finished); a finished folder's
// totals are already whole. Iterative, so no depth of tree overflows the
// stack. Throws std::bad_alloc when there is no room.
std::shared_ptr<FolderNode> copyTreeSoFar(const FolderNode& root, FileRecords files);

// After a walk that ended early, the folders it never finished (those it had
// found but not taken up yet, and those above them) stay empty or partly
// filled as they are, and no longer count as being walked.
void clearWalkingMarks(FolderNode& root);
