#include "scan/tree_so_far.h"

#include "scan/scan_state.h"
#include "scan/totals.h"

#include <tuple>
#include <utility>
#include <vector>

namespace {

// The folder's own figures and marks, with room for its children and,
// where `files` says so, its file records.
std::shared_ptr<FolderNode> copyOf(const FolderNode& folder, FileRecords files) {
    auto copy = copyOfFolderAlone(folder, files == FileRecords::Kept);
    copy->children.reserve(folder.children.size());
    return copy;
}

} // namespace

PartialCopy copyWalkingFolders(const FolderNode& root, const FolderNode* shown, FileRecords files) {
    PartialCopy copy{copyOf(root, files), files, {}, {}};
    // A folder of the walk's, its copy, and its copy in `shown` if it has one.
    std::vector<std::tuple<const FolderNode*, FolderNode*, const FolderNode*>> pending{
        {&root, copy.root.get(), shown}};
    while (!pending.empty()) {
        const auto [from, to, before] = pending.back();
        pending.pop_back();
        if (to->walking) {
            copy.walking.push_back(to);
        }
        for (std::size_t i = 0; i < from->children.size(); ++i) {
            const FolderNode& child = *from->children[i];
            // The walk only ever adds subfolders, after those it has, so the
            // one at the same place in the earlier copy is the same folder.
            const FolderNode* earlier =
                before != nullptr && i < before->children.size() ? before->children[i].get() : nullptr;
            if (earlier != nullptr && !earlier->walking) {
                to->children.push_back(before->children[i]); // finished then, so the same now
            } else if (!child.walking) {
                copy.finished.push_back({to, to->children.size(), &child});
                to->children.emplace_back();
            } else {
                to->children.push_back(copyOf(child, files));
                pending.emplace_back(&child, to->children.back().get(), earlier);
            }
        }
    }
    return copy;
}

std::shared_ptr<FolderNode> copyFinishedFolders(PartialCopy copy) {
    for (const auto& [parent, place, finished] : copy.finished) {
        std::shared_ptr<FolderNode>& slot = parent->children[place];
        slot = copyOf(*finished, copy.files);
        std::vector<std::pair<const FolderNode*, FolderNode*>> pending{{finished, slot.get()}};
        while (!pending.empty()) {
            const auto [from, to] = pending.back();
            pending.pop_back();
            for (const auto& child : from->children) {
                to->children.push_back(copyOf(*child, copy.files));
                pending.emplace_back(child.get(), to->children.back().get());
            }
        }
    }
    // Deepest first, so that each adds subfolders already added up.
    for (auto folder = copy.walking.rbegin(); folder != copy.walking.rend(); ++folder) {
        for (const auto& child : (*folder)->children) {
            addTotals(**folder, *child);
        }
    }
    return std::move(copy.root);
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
