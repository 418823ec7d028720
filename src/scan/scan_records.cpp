/*
 * Looks up how file categories are shown, and frees, names and copies folders of the scan tree.
 * Folders own their children through shared pointers but reach their parent through a bare one.
 * Paths are therefore built on demand by climbing to the root, which works only while every folder
 * above is alive.
 */
#include "scan/scan_records.h"

#include "platform/directory_walk.h"
#include "platform/wording.h"

#include <utility>
#include <vector>

namespace {

struct CategoryLook {
    const char* label;
    Rgba color;
};

constexpr std::array<CategoryLook, categoryCount> categoryLooks{{
    {nullptr, {0.35f, 0.55f, 0.90f, 1.00f}}, // each system's own label: applicationsCategoryLabel
    {"Media (.mp4, .jpg, .mp3)", {0.25f, 0.75f, 0.55f, 1.00f}},
    {"Documents (.pdf, .docx)", {0.95f, 0.75f, 0.25f, 1.00f}},
    {"Junk Files (.tmp, .log)", {0.90f, 0.35f, 0.30f, 1.00f}},
    {"Other", {0.60f, 0.60f, 0.65f, 1.00f}},
}};

// A value outside the table, negative or too large, gets the last row, "Other".
const CategoryLook& lookOf(CategoryId category) {
    const auto index = static_cast<std::int32_t>(category);
    return index >= 0 && index < categoryCount ? categoryLooks[index] : categoryLooks.back();
}

} // namespace

const char* categoryLabel(CategoryId category) {
    // The table holds a null label for applications, so that category must not be read from it.
    return category == CategoryId::Application ? applicationsCategoryLabel() : lookOf(category).label;
}

Rgba categoryColor(CategoryId category) {
    return lookOf(category).color;
}

FolderNode::~FolderNode() {
    // Children whose last owner this tree is are emptied before they go, so
    // each destructor below finds nothing left to free.
    std::vector<std::shared_ptr<FolderNode>> pending = std::move(children);
    // A work list replaces recursion, so a very deep tree cannot exhaust the call stack.
    while (!pending.empty()) {
        std::shared_ptr<FolderNode> folder = std::move(pending.back());
        pending.pop_back();
        // A count of 1 means only this local pointer is left; a folder held elsewhere keeps its
        // children.
        if (folder && folder.use_count() == 1) {
            for (auto& child : folder->children) {
                pending.push_back(std::move(child));
            }
            folder->children.clear();
        }
    }
}

std::string FolderNode::path() const {
    std::vector<const FolderNode*> chain;
    for (const FolderNode* folder = this; folder != nullptr; folder = folder->parent) {
        chain.push_back(folder);
    }
    std::string path = chain.back()->name;
    // The chain runs from leaf to root, so {c, b, root} is read backwards, appending b, then c.
    for (auto folder = chain.rbegin() + 1; folder != chain.rend(); ++folder) {
        appendPathComponent(path, (*folder)->name);
    }
    return path;
}

// Children are left out, yet `parent` still points into the original tree, so the copy's path()
// depends on that tree.
std::shared_ptr<FolderNode> copyOfFolderAlone(const FolderNode& folder, bool withFiles) {
    auto copy = std::make_shared<FolderNode>();
    copy->name = folder.name;
    copy->totalSize = folder.totalSize;
    copy->allocatedSize = folder.allocatedSize;
    copy->fileCount = folder.fileCount;
    copy->categorySize = folder.categorySize;
    copy->parent = folder.parent;
    copy->unreadable = folder.unreadable;
    copy->kind = folder.kind;
    copy->walking = folder.walking;
    if (withFiles) {
        copy->files = folder.files.share();
    }
    return copy;
}

std::string pathOfFile(const FolderNode& folder, std::string_view name) {
    std::string path = folder.path();
    appendPathComponent(path, name);
    return path;
}
