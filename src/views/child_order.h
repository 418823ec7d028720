#pragma once

#include "scan/scan_state.h"

#include <memory>
#include <unordered_map>
#include <vector>

// A child of a folder, as the folder's own list holds it. Points into the
// tree: valid while the tree is.
using ChildRef = const std::shared_ptr<FolderNode>*;

// Largest-first orders of the children of one tree's folders, each sorted the
// first time it is asked for. A published tree never changes, so an order
// stays right for the tree's whole life; the owner clears the orders before
// asking about another tree. The order of folders of equal size is not
// defined, but it is the same every time. UI thread only.
class ChildOrders {
  public:
    const std::vector<ChildRef>& largestFirst(const FolderNode& node);
    void clear() { orders_.clear(); }

  private:
    std::unordered_map<const FolderNode*, std::vector<ChildRef>> orders_;
};
