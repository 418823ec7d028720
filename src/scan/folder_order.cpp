#include "scan/folder_order.h"

#include <algorithm>

std::vector<ChildRef> childrenLargestFirst(const FolderNode& folder) {
    std::vector<ChildRef> order;
    order.reserve(folder.children.size());
    for (const auto& child : folder.children) {
        if (child != nullptr) {
            order.push_back(&child);
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [](ChildRef a, ChildRef b) { return (*a)->totalSize > (*b)->totalSize; });
    return order;
}
