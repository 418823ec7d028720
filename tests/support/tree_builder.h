#pragma once

#include "scan/scan_records.h"

#include <memory>
#include <string>
#include <vector>

// A folder for hand-made trees: `bytes` of category `category`, plus all the
// bytes of `children`, which it adopts.
inline std::shared_ptr<FolderNode> makeFolder(const std::string& path, std::uint64_t bytes,
                                              std::vector<std::shared_ptr<FolderNode>> children = {},
                                              CategoryId category = CategoryId::Other,
                                              std::uint64_t files = 1) {
    auto node = std::make_shared<FolderNode>();
    node->path = path;
    node->name = path.substr(path.find_last_of('/') + 1);
    node->totalSize = bytes;
    node->fileCount = files;
    node->categorySize[static_cast<int>(category)] = bytes;
    for (const auto& child : children) {
        child->parent = node.get();
        node->totalSize += child->totalSize;
        node->fileCount += child->fileCount;
        for (int i = 0; i < categoryCount; ++i) {
            node->categorySize[i] += child->categorySize[i];
        }
    }
    node->children = std::move(children);
    return node;
}
