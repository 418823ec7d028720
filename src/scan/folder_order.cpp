/*
 * Gives views of a folder's children and files sorted by size without touching the folder, as
 * pointers to its list entries and as record offsets. Both sorts are stable, which keeps ties in
 * their listed order.
 */
#include "scan/folder_order.h"

#include <algorithm>
#include <cstdint>
#include <utility>

std::vector<ChildRef> childrenLargestFirst(const FolderNode& folder, SizeKind kind) {
    std::vector<ChildRef> order;
    order.reserve(folder.children.size());
    for (const auto& child : folder.children) {
        // Empty entries are skipped, so callers may dereference each result.
        if (child != nullptr) {
            order.push_back(&child);
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [kind](ChildRef a, ChildRef b) { return sizeOf(**a, kind) > sizeOf(**b, kind); });
    return order;
}

std::vector<std::size_t> filesLargestFirst(const FolderNode& folder, SizeKind kind) {
    if (folder.files.empty()) {
        return {};
    }
    const FolderFiles& files = folder.files;
    // Each size is decoded once and kept beside its offset, since reading it inside the comparison
    // would decode the records again and again.
    std::vector<std::pair<std::uint64_t, std::size_t>> sized;
    sized.reserve(files.count());
    for (std::size_t offset = 0; offset < files.end(); offset = files.next(offset)) {
        sized.emplace_back(sizeOf(files.at(offset), kind), offset);
    }
    std::stable_sort(sized.begin(), sized.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::size_t> order;
    order.reserve(sized.size());
    for (const auto& [size, offset] : sized) {
        order.push_back(offset);
    }
    return order;
}
