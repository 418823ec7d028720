#pragma once

#include "scan/scan_state.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Published results changed after the scan, without a rescan of the whole
// tree: an item the user removed taken out, or one folder scanned again put
// in place of what was there. The edited results copy only the folders from
// the root down to the item; every other folder is shared with the results
// edited. A shared folder's `parent` is moved to the copy of its parent, so
// its path is read from the edited tree from then on and must no longer be
// asked of the tree edited. UI thread only, and only while no scan runs:
// nothing else may read the tree then.

// Where an item of a tree is, by name, which stays right from one published
// tree to the next.
struct TreePlace {
    std::vector<std::string> folders; // the root's name (the scanned path) first
    std::string file;                 // the file's name in the last folder; empty for the folder itself
    bool operator==(const TreePlace&) const = default;
};

TreePlace placeOf(const FolderNode& folder, std::string_view file = {});

// The folder at the end of `names` from `root`, whose own name is the first;
// null when there is none.
std::shared_ptr<FolderNode> folderNamed(const std::shared_ptr<FolderNode>& root,
                                        const std::vector<std::string>& names);

// Where the record of the file `name` starts in `files`, or none.
std::optional<std::size_t> fileNamed(const FolderFiles& files, std::string_view name);

// The results without the item at `place` (a file, or a folder with all it
// holds; never the root): the folders above it, the categories, the large
// files and the count of unreadable folders lose what it counted. None when
// the results hold no such item.
std::optional<ScanResults> withoutItem(const ScanResults& results, const TreePlace& place);

// The results with the folder `folders` replaced by the root of `branch`, a
// scan of that folder alone, its figures counted in place of the old ones.
// None when the results hold no such folder or `branch` has no tree.
std::optional<ScanResults> withBranch(const ScanResults& results, const std::vector<std::string>& folders,
                                      const ScanResults& branch);
