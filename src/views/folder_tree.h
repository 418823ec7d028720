#pragma once

#include "views/child_order.h"

#include <cstdint>
#include <vector>

// One row of the Folders tab's tree: a folder and where it stands.
struct FolderTreeRow {
    ChildRef folder;
    std::uint32_t id;      // its tree node's Dear ImGui id
    std::size_t parentRow; // index of the row of the folder above, or noParentRow at the top level
    bool open;             // as its tree node was when the rows were listed; a leaf counts as open
};

inline constexpr std::size_t noParentRow = static_cast<std::size_t>(-1);

// The rows of the open part of one published tree, in drawing order. They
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
