#include "views/child_order.h"

#include <algorithm>

const std::vector<ChildRef>& ChildOrders::largestFirst(const FolderNode& node) {
    const auto [entry, added] = orders_.try_emplace(&node);
    std::vector<ChildRef>& order = entry->second;
    if (added) {
        order.reserve(node.children.size());
        for (const auto& child : node.children) {
            if (child != nullptr) {
                order.push_back(&child);
            }
        }
        std::sort(order.begin(), order.end(),
                  [](ChildRef a, ChildRef b) { return (*a)->totalSize > (*b)->totalSize; });
    }
    return order;
}
