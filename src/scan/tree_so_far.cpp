#include "scan/tree_so_far.h"

#include "scan/scan_state.h"
#include "scan/totals.h"

#include <utility>
#include <vector>

std::shared_ptr<FolderNode> copyTreeSoFar(const FolderNode& root, FileRecords files) {
    const auto copyOf = [files](const FolderNode& folder) {
        auto copy = std::make_shared<FolderNode>();
        copy->name = folder.name;
        copy->totalSize = folder.totalSize;
        copy->allocatedSize = folder.allocatedSize;
        copy->fileCount = folder.fileCount;
        copy->categorySize = folder.categorySize;
        copy->unreadable = folder.unreadable;
        copy->kind = folder.kind;
        copy->walking = folder.walking;
        if (files == FileRecords::Kept) {
            copy->files = folder.files.copy();
        }
        copy->children.reserve(folder.children.size());
        return copy;
    };
    std::shared_ptr<FolderNode> copiedRoot = copyOf(root);
    // Folders being walked, each before the folders below it.
    std::vector<FolderNode*> walking;
    std::vector<std::pair<const FolderNode*, FolderNode*>> pending{{&root, copiedRoot.get()}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        if (to->walking) {
            walking.push_back(to);
        }
        for (const auto& child : from->children) {
            std::shared_ptr<FolderNode> copy = copyOf(*child);
            copy->parent = to;
            pending.emplace_back(child.get(), copy.get());
            to->children.push_back(std::move(copy));
        }
    }
    // Deepest first, so that each adds subfolders already added up.
    for (auto folder = walking.rbegin(); folder != walking.rend(); ++folder) {
        for (const auto& child : (*folder)->children) {
            addTotals(**folder, *child);
        }
    }
    return copiedRoot;
}

void clearWalkingMarks(FolderNode& root) {
    // A finished folder may still hold folders never taken up, so every
    // folder is looked at.
    std::vector<FolderNode*> pending{&root};
    while (!pending.empty()) {
        FolderNode* folder = pending.back();
        pending.pop_back();
        folder->walking = false;
        for (const auto& child : folder->children) {
            pending.push_back(child.get());
        }
    }
}
