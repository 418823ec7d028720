#pragma once

#include "scan/scan_records.h"

#include <memory>
#include <vector>

// A child of a folder, as the folder's own list holds it. Points into the
// tree: valid while the tree is.
using ChildRef = const std::shared_ptr<FolderNode>*;

// The folder's subfolders largest first; folders of equal size stay in the
// order the walk met them. The folder's own list is left as it is.
std::vector<ChildRef> childrenLargestFirst(const FolderNode& folder);
