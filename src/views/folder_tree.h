#pragma once

#include "views/child_order.h"

#include <cstdint>
#include <vector>

inline constexpr std::size_t noParentRow = static_cast<std::size_t>(-1);
// In place of a file record's offset: the row or the selection is a folder.
inline constexpr std::size_t noFile = static_cast<std::size_t>(-1);

// One row of the Folders tab's tree: a folder, or a file of one, and where it stands.
struct FolderTreeRow {
    ChildRef folder;       // the folder, or the one holding the file
    std::size_t file;      // where the file's record starts in the folder's files, or noFile
    std::uint32_t id;      // a folder's tree node id; a file's is worked out as it is drawn
    std::size_t parentRow; // index of the row of the folder above, or noParentRow for the root
    bool open;             // as its tree node was when the rows were listed; a leaf counts as open
};

// The rows of the open part of one published tree, in drawing order: the
// root, then below each open folder its subfolders and files together,
// largest first. They
// depend only on the tree and on which nodes are open, and a node opens or
// closes only through a click on its own drawn row, so they are listed again
// only then. The owner clears them before showing another tree. UI thread
// only.
struct FolderTree {
    std::vector<FolderTreeRow> rows;
    bool listed = false;

    void clear() {
        rows.clear();
        listed = false;
    }
};
