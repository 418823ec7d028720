#pragma once

#include "scan/scan_records.h"

#include <cstddef>
#include <memory>
#include <vector>

// A child of a folder, as the folder's own list holds it. Points into the
// tree: valid while the tree is.
using ChildRef = const std::shared_ptr<FolderNode>*;

// The folder's subfolders largest first by the figure `kind`; folders of
// equal size stay in the order the walk met them. The folder's own list is
// left as it is.
std::vector<ChildRef> childrenLargestFirst(const FolderNode& folder, SizeKind kind = SizeKind::Apparent);

// Where the folder's own file records start (see FolderFiles), largest file
// first by the figure `kind`; files of equal size stay in the order they
// were listed. None when the scan kept no records.
std::vector<std::size_t> filesLargestFirst(const FolderNode& folder, SizeKind kind = SizeKind::Apparent);
