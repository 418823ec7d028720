#pragma once

#include "views/child_order.h"
#include "views/folder_map.h"
#include "views/folder_tree.h"

#include <cstdint>

// What the disk views keep between frames of one published tree: the child
// orders they share, the folder map's layout and the folder tree's rows. A
// published tree never changes, so all of it stays right until the results
// are published again; it holds no reference to the tree, so it never keeps
// a released one alive. UI thread only.
struct ViewCache {
    std::uint64_t generation = 0; // of the results everything below describes
    ChildOrders orders;
    FolderMap map;
    FolderTree tree;

    // Forgets what was kept of other results than those of `published`.
    void follow(std::uint64_t published);
};
