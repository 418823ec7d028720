#pragma once

#include "scan/folder_order.h"

#include <unordered_map>
#include <vector>

// Largest-first orders of the children and files of one tree's folders, by
// one of the two figures, each sorted the first time it is asked for. A
// published tree never changes, so an order stays right for the tree's whole
// life; the owner clears the orders before asking about another tree. UI
// thread only.
class ChildOrders {
  public:
    // The figure the orders go by; a change forgets the orders sorted by the other.
    void sortBy(SizeKind kind) {
        if (kind != kind_) {
            kind_ = kind;
            clear();
        }
    }
    SizeKind sizeKind() const { return kind_; }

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
    SizeKind kind_ = SizeKind::Apparent;
};
