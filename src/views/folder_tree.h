#pragma once

#include "scan/scan_state.h"
#include "views/child_order.h"

#include <cstdint>
#include <memory>
#include <vector>

// One row of the Folders tab's tree: a folder and where it stands.
struct FolderTreeRow {
    ChildRef folder;
    std::uint32_t id;      // its tree node's Dear ImGui id
    std::size_t parentRow; // index of the row of the folder above, or noParentRow at the top level
    int depth;             // 0 at the top level
    bool open;             // as its tree node was when the rows were listed; a leaf counts as open
};

inline constexpr std::size_t noParentRow = static_cast<std::size_t>(-1);

// What the Folders tab keeps of the published tree between frames: the
// largest-first child orders and the rows of the open part of the tree, in
// drawing order. The rows depend only on the tree and on which nodes are
// open, and a node opens or closes only through a click on its own drawn
// row, so they are listed again only then or when the tree changes. UI
// thread only.
struct FolderTree {
    std::weak_ptr<FolderNode> tree; // never keeps a released tree alive
    ChildOrders orders;
    std::vector<FolderTreeRow> rows;
    bool listed = false;
};
