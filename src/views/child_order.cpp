/*
 * Sorts a folder's children or files on the first request and returns the stored order afterwards.
 */
#include "views/child_order.h"

const std::vector<ChildRef>& ChildOrders::largestFirst(const FolderNode& node) {
    const auto [entry, added] = orders_.try_emplace(&node);
    // False for a stored empty order too, so empty folders aren't sorted again.
    if (added) {
        entry->second = childrenLargestFirst(node, kind_);
    }
    return entry->second;
}

const std::vector<std::size_t>& ChildOrders::filesLargestFirst(const FolderNode& node) {
    const auto [entry, added] = fileOrders_.try_emplace(&node);
    if (added) {
        entry->second = ::filesLargestFirst(node, kind_);
    }
    return entry->second;
}
