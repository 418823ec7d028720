#pragma once

#include "scan/scan_records.h"

#include <memory>
#include <string>
#include <vector>

// A folder for hand-made trees: `bytes` of category `category` (taking up as
// much on the disk), plus all the bytes of `children`, which it adopts. A folder made without a parent is
// named by its whole path, as a scan's root is; one adopted by a parent is
// named by the last component of it.
inline std::shared_ptr<FolderNode> makeFolder(const std::string& path, std::uint64_t bytes,
                                              std::vector<std::shared_ptr<FolderNode>> children = {},
                                              CategoryId category = CategoryId::Other,
                                              std::uint64_t files = 1) {
    auto node = std::make_shared<FolderNode>();
    node->name = path;
    node->totalSize = bytes;
    node->allocatedSize = bytes;
    node->fileCount = files;
    node->categorySize[static_cast<int>(category)] = bytes;
    for (const auto& child : children) {
        child->parent = node.get();
        child->name = child->name.substr(child->name.find_last_of('/') + 1);
        node->totalSize += child->totalSize;
        node->allocatedSize += child->allocatedSize;
        node->fileCount += child->fileCount;
        for (int i = 0; i < categoryCount; ++i) {
            node->categorySize[i] += child->categorySize[i];
        }
    }
    node->children = std::move(children);
    return node;
}

struct TestFile {
    std::string name;
    std::uint64_t size;
    CategoryId category = CategoryId::Other;
    std::uint64_t allocated = 0;
};

// A folder holding `files` of its own, kept as a scan keeps them, and
// `children`; its totals are theirs.
inline std::shared_ptr<FolderNode>
makeFolderWithFiles(const std::string& path, const std::vector<TestFile>& files,
                    std::vector<std::shared_ptr<FolderNode>> children = {}) {
    auto node = makeFolder(path, 0, std::move(children), CategoryId::Other, 0);
    for (const TestFile& file : files) {
        node->files.add(file.name, file.size, file.allocated, file.category);
        node->totalSize += file.size;
        node->allocatedSize += file.allocated;
        node->fileCount += 1;
        node->categorySize[static_cast<int>(file.category)] += file.size;
    }
    return node;
}
