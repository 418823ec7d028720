#pragma once

#include "scan/folder_order.h"

#include <unordered_map>
#include <vector>

// Largest-first orders of the children and files of one tree's folders, each sorted the
// first time it is asked for. A published tree never changes, so an order
// stays right for the tree's whole life; the owner clears the orders before
// asking about another tree. UI thread only.
class ChildOrders {
  public:
    const std::vector<ChildRef>& largestFirst(const FolderNode& node);
    // The offsets of the node's own file records, largest file first.
    const std::vector<std::size_t>& filesLargestFirst(const FolderNode& node);
    void clear() {
        orders_.clear();
        fileOrders_.clear();
    }

  private:
    std::unordered_map<const FolderNode*, std::vector<ChildRef>> orders_;
    std::unordered_map<const FolderNode*, std::vector<std::size_t>> fileOrders_;
};
