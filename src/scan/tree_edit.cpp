/*
 * Turns published scan results into new ones with an item taken out or a folder replaced. Both
 * edits follow names from the root to a chain of folders, copy that chain with corrected totals,
 * change the last copy's children or files, and then point children at their new parents. The
 * category rows, the unreadable count and the two large file lists follow. Parents must be set
 * before that, because a new search for large files reads paths from the edited tree. When the
 * names lead nowhere, none is returned and nothing has been changed.
 */
#include "scan/tree_edit.h"

#include "platform/directory_walk.h"
#include "scan/largest_files.h"
#include "scan/totals.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// What one item counted in the folders above it.
struct ItemTotals {
    std::uint64_t totalSize = 0;
    std::uint64_t allocatedSize = 0;
    std::uint64_t fileCount = 0;
    // Splits totalSize by category; allocatedSize has no such split.
    std::array<std::uint64_t, categoryCount> categorySize{};
};

ItemTotals totalsOf(const FolderNode& folder) {
    return {folder.totalSize, folder.allocatedSize, folder.fileCount, folder.categorySize};
}

// A value outside the range goes to the last slot, so -1 lands in categoryCount - 1 and cannot
// index past the array. Adding and taking back both use this mapping, so a file leaves the slot it
// was counted in.
std::size_t categoryIndex(CategoryId category) {
    const auto index = static_cast<std::int32_t>(category);
    return index >= 0 && index < categoryCount ? static_cast<std::size_t>(index) : categoryCount - 1;
}

ItemTotals totalsOf(const FileRecord& file) {
    ItemTotals totals{file.size, file.allocated, 1, {}};
    totals.categorySize[categoryIndex(file.category)] = file.size;
    return totals;
}

// A part larger than the total leaves zero rather than wrapping: taking 50 back from 30 gives 0.
template <typename To> void takeBackTotals(To& to, const ItemTotals& part) {
    to.totalSize = takeBackSaturating(to.totalSize, part.totalSize);
    to.allocatedSize = takeBackSaturating(to.allocatedSize, part.allocatedSize);
    to.fileCount = takeBackSaturating(to.fileCount, part.fileCount);
    for (std::size_t i = 0; i < to.categorySize.size(); ++i) {
        to.categorySize[i] = takeBackSaturating(to.categorySize[i], part.categorySize[i]);
    }
}

// The category rows and unreadable folders a branch counted, from its
// files' records: each file there is one the scan counted.
struct BranchFigures {
    std::array<CategoryStats, categoryCount> categories{};
    std::uint64_t unreadableFolders = 0;
};

void countFile(BranchFigures& figures, const FileRecord& file) {
    CategoryStats& row = figures.categories[categoryIndex(file.category)];
    row.totalSize = addSaturating(row.totalSize, file.size);
    row.allocatedSize = addSaturating(row.allocatedSize, file.allocated);
    row.fileCount = addSaturating(row.fileCount, 1);
}

// Reads the records because a folder's own totals hold no allocated size or file count per
// category. The stack of pending folders keeps a deep tree from using up call depth. The top
// folder of the branch is counted too if it is unreadable.
BranchFigures figuresOf(const FolderNode& branch) {
    BranchFigures figures;
    std::vector<const FolderNode*> pending{&branch};
    while (!pending.empty()) {
        const FolderNode* folder = pending.back();
        pending.pop_back();
        figures.unreadableFolders += folder->unreadable ? 1 : 0;
        // `at` is an offset that next() moves from record to record, not an index to step by one.
        for (std::size_t at = 0; at < folder->files.end(); at = folder->files.next(at)) {
            countFile(figures, folder->files.at(at));
        }
        for (const auto& child : folder->children) {
            pending.push_back(child.get());
        }
    }
    return figures;
}

void takeBackCategories(std::map<CategoryId, CategoryStats>& rows, const BranchFigures& gone) {
    // Rows that fall to zero stay in the map.
    for (auto& [id, row] : rows) {
        const CategoryStats& part = gone.categories[categoryIndex(id)];
        row.totalSize = takeBackSaturating(row.totalSize, part.totalSize);
        row.allocatedSize = takeBackSaturating(row.allocatedSize, part.allocatedSize);
        row.fileCount = takeBackSaturating(row.fileCount, part.fileCount);
    }
}

void addCategories(std::map<CategoryId, CategoryStats>& rows,
                   const std::map<CategoryId, CategoryStats>& more) {
    for (const auto& [id, part] : more) {
        // A category the rows did not have yet gets its row here.
        CategoryStats& row = rows[id];
        row.totalSize = addSaturating(row.totalSize, part.totalSize);
        row.allocatedSize = addSaturating(row.allocatedSize, part.allocatedSize);
        row.fileCount = addSaturating(row.fileCount, part.fileCount);
    }
}

// The folders from the root to the end of `names`, or none.
std::optional<std::vector<std::shared_ptr<FolderNode>>> chainTo(const std::shared_ptr<FolderNode>& root,
                                                                const std::vector<std::string>& names) {
    // The order of these tests matters: front() needs a name to be there. A chain that is returned
    // holds at least the root, so callers may use back() without asking.
    if (!root || names.empty() || root->name != names.front()) {
        return std::nullopt;
    }
    std::vector<std::shared_ptr<FolderNode>> chain{root};
    // Each name is looked for among the children of the folder found last, so "/data", "a", "b"
    // gives three folders, the root first.
    for (auto name = names.begin() + 1; name != names.end(); ++name) {
        const auto& children = chain.back()->children;
        const auto child =
            std::find_if(children.begin(), children.end(),
                         [&](const std::shared_ptr<FolderNode>& c) { return c->name == *name; });
        if (child == children.end()) {
            return std::nullopt;
        }
        chain.push_back(*child);
    }
    return chain;
}

std::shared_ptr<FolderNode> copyOf(const FolderNode& folder) {
    auto copy = copyOfFolderAlone(folder, true);
    // Only the pointers are copied, so whole subtrees are shared with the original. Their `parent`
    // still leads to the original until adoptChildren runs.
    copy->children = folder.children;
    return copy;
}

// Copies of `chain`'s folders, each holding the copy of the next in place of
// the original, their totals changed from counting `before` to `after`.
std::vector<std::shared_ptr<FolderNode>> copyChain(const std::vector<std::shared_ptr<FolderNode>>& chain,
                                                   const ItemTotals& before, const ItemTotals& after) {
    std::vector<std::shared_ptr<FolderNode>> copies;
    for (const auto& folder : chain) {
        copies.push_back(copyOf(*folder));
        // Taking back comes first: adding first could push a total to its largest value, where it
        // would then stay. A folder of 100 whose item goes from 30 to 50 becomes 70, then 120.
        takeBackTotals(*copies.back(), before);
        addTotals(*copies.back(), after);
    }
    for (std::size_t i = 1; i < copies.size(); ++i) {
        // Matched by pointer and replaced in place, so the order of the children stays as it was.
        std::replace(copies[i - 1]->children.begin(), copies[i - 1]->children.end(), chain[i], copies[i]);
    }
    return copies;
}

// Points every child of the copies at the copy that now holds it.
void adoptChildren(const std::vector<std::shared_ptr<FolderNode>>& copies) {
    // This writes to folders the old tree shares, so it runs once the children are final; a folder
    // already erased or replaced keeps its old parent. The pointer owns nothing: the copies live
    // through the edited root.
    for (const auto& copy : copies) {
        for (const auto& child : copy->children) {
            child->parent = copy.get();
        }
    }
}

bool isAtOrBelow(const std::string& path, const std::string& item) {
    // A bare prefix test would take "/data/old2" for something inside "/data/old".
    std::string inside = item;
    appendPathComponent(inside, "");
    return path == item || path.starts_with(inside);
}

// Large files of `list` but those at or below `item`; true when any went.
bool dropLargeFiles(std::vector<LargeFileEntry>& list, const std::string& item) {
    const auto kept = std::remove_if(
        list.begin(), list.end(), [&](const LargeFileEntry& file) { return isAtOrBelow(file.path, item); });
    // Compared before the erase, which makes `kept` invalid.
    const bool dropped = kept != list.end();
    list.erase(kept, list.end());
    return dropped;
}

// The large files of the whole tree by the figure `kind`, looked for again:
// a list that was full and lost files may now hold files it had no room for.
std::vector<LargeFileEntry> largeFilesOf(const FolderNode& root, SizeKind kind) {
    LargestFiles largest(kind);
    std::vector<const FolderNode*> pending{&root};
    while (!pending.empty()) {
        const FolderNode* folder = pending.back();
        pending.pop_back();
        for (std::size_t at = 0; at < folder->files.end(); at = folder->files.next(at)) {
            const FileRecord file = folder->files.at(at);
            // The path is passed as a function, so it need not be built for a file that finds no
            // place in the list.
            largest.offer(file.size, file.allocated, file.category,
                          [&] { return pathOfFile(*folder, file.name); });
        }
        for (const auto& child : folder->children) {
            pending.push_back(child.get());
        }
    }
    return std::move(largest).sorted();
}

// The large files once the tree under `item` has changed: without the old
// files there, with `added` (the new ones there, largest first), and looked
// for again in the whole tree when a full list lost some it cannot refill.
std::vector<LargeFileEntry> largeFilesAfter(const std::vector<LargeFileEntry>& before,
                                            const std::string& item, const std::vector<LargeFileEntry>& added,
                                            const FolderNode& root, SizeKind kind) {
    std::vector<LargeFileEntry> list = before;
    // The test uses `before`, as `list` has already shrunk. With a limit of 3 and sizes 9, 7 and
    // 5, losing the 7 makes room for a 4 that was not listed, which only the tree can tell. `root`
    // is the edited tree, so the search finds the files of `added` as well.
    if (dropLargeFiles(list, item) && before.size() >= largeFileLimit) {
        return largeFilesOf(root, kind);
    }
    list.insert(list.end(), added.begin(), added.end());
    std::sort(list.begin(), list.end(),
              [kind](const LargeFileEntry& a, const LargeFileEntry& b) { return largerFile(a, b, kind); });
    // The minimum keeps resize from padding a short list with blank entries.
    list.resize(std::min(list.size(), largeFileLimit));
    return list;
}

// Leaves both large file lists for the caller to fill. The stopped mark stays that of the results
// edited, even when a branch is put in.
ScanResults editedFrom(const ScanResults& results, std::shared_ptr<FolderNode> root) {
    ScanResults edited;
    edited.categories = results.categories;
    edited.root = std::move(root);
    edited.unreadableFolders = results.unreadableFolders;
    edited.stopped = results.stopped;
    return edited;
}

} // namespace

TreePlace placeOf(const FolderNode& folder, std::string_view file) {
    TreePlace place;
    // Climbing gives the deepest name first, hence the reversal below: "b", "a", "/data" becomes
    // "/data", "a", "b".
    for (const FolderNode* f = &folder; f != nullptr; f = f->parent) {
        place.folders.push_back(f->name);
    }
    std::reverse(place.folders.begin(), place.folders.end());
    place.file = file;
    return place;
}

std::shared_ptr<FolderNode> folderNamed(const std::shared_ptr<FolderNode>& root,
                                        const std::vector<std::string>& names) {
    const auto chain = chainTo(root, names);
    return chain ? chain->back() : nullptr;
}

// The result is an offset for files.at(), not a count of records; withoutItem turns it into a
// position for removeAt.
std::optional<std::size_t> fileNamed(const FolderFiles& files, std::string_view name) {
    for (std::size_t offset = 0; offset < files.end(); offset = files.next(offset)) {
        if (files.at(offset).name == name) {
            return offset;
        }
    }
    return std::nullopt;
}

std::optional<ScanResults> withoutItem(const ScanResults& results, const TreePlace& place) {
    auto chain = chainTo(results.root, place.folders);
    if (!chain) {
        return std::nullopt;
    }
    std::string itemPath = chain->back()->path();
    std::vector<std::shared_ptr<FolderNode>> copies;
    BranchFigures gone;
    if (place.file.empty()) {
        // The root has no folder above it to be taken out of.
        if (chain->size() < 2) {
            return std::nullopt;
        }
        // Held by value, since a reference into the chain would dangle after pop_back. The chain
        // then ends at the parent, the last folder that needs a copy.
        const std::shared_ptr<FolderNode> folder = chain->back();
        chain->pop_back();
        gone = figuresOf(*folder);
        copies = copyChain(*chain, totalsOf(*folder), {});
        auto& children = copies.back()->children;
        // The copy shares its children with the original, so the pointer is found.
        children.erase(std::find(children.begin(), children.end(), folder));
    } else {
        const FolderFiles& files = chain->back()->files;
        const std::optional<std::size_t> at = fileNamed(files, place.file);
        if (!at) {
            return std::nullopt;
        }
        const FileRecord file = files.at(*at);
        countFile(gone, file);
        copies = copyChain(*chain, totalsOf(file), {});
        FolderFiles& copied = copies.back()->files;
        std::uint32_t position = 0;
        // removeAt wants the record's position, so the records before it are counted: with offsets
        // 0, 20 and 45, offset 45 is position 2. The loop relies on the copy keeping its records
        // at the same offsets as the original.
        for (std::size_t offset = 0; offset != *at; offset = copied.next(offset)) {
            ++position;
        }
        copied.removeAt({position});
        // Without the file's name, the whole folder's large files would be dropped.
        appendPathComponent(itemPath, place.file);
    }
    adoptChildren(copies);

    ScanResults edited = editedFrom(results, copies.front());
    takeBackCategories(edited.categories, gone);
    edited.unreadableFolders = takeBackSaturating(results.unreadableFolders, gone.unreadableFolders);
    edited.largeFiles = largeFilesAfter(results.largeFiles, itemPath, {}, *edited.root, SizeKind::Apparent);
    edited.largeFilesOnDisk =
        largeFilesAfter(results.largeFilesOnDisk, itemPath, {}, *edited.root, SizeKind::OnDisk);
    return edited;
}

std::optional<ScanResults> withBranch(const ScanResults& results, const std::vector<std::string>& folders,
                                      const ScanResults& branch) {
    auto chain = chainTo(results.root, folders);
    if (!chain || !branch.root) {
        return std::nullopt;
    }
    const std::shared_ptr<FolderNode> old = chain->back();
    const std::string branchPath = old->path();
    // The branch's own root goes into the edited tree without a copy, so the name, kind and parent
    // set here change `branch` too.
    const std::shared_ptr<FolderNode> fresh = branch.root;
    // The root of a scan is named by the scanned path, while a folder further down needs its plain
    // name for paths and lookups to work.
    fresh->name = old->name;
    fresh->kind = old->kind;

    std::vector<std::shared_ptr<FolderNode>> copies;
    // A chain of one means the root itself is replaced: no folder above needs new totals, and
    // `fresh` becomes the new root.
    if (chain->size() > 1) {
        chain->pop_back();
        copies = copyChain(*chain, totalsOf(*old), totalsOf(*fresh));
        std::replace(copies.back()->children.begin(), copies.back()->children.end(), old, fresh);
        fresh->parent = copies.back().get();
    }
    adoptChildren(copies);

    ScanResults edited = editedFrom(results, copies.empty() ? fresh : copies.front());
    const BranchFigures gone = figuresOf(*old);
    takeBackCategories(edited.categories, gone);
    addCategories(edited.categories, branch.categories);
    // With 5 unreadable folders in all, 2 of them in the old branch and 1 in the new, this gives 5
    // - 2 + 1 = 4.
    edited.unreadableFolders = addSaturating(
        takeBackSaturating(results.unreadableFolders, gone.unreadableFolders), branch.unreadableFolders);
    edited.largeFiles =
        largeFilesAfter(results.largeFiles, branchPath, branch.largeFiles, *edited.root, SizeKind::Apparent);
    edited.largeFilesOnDisk = largeFilesAfter(results.largeFilesOnDisk, branchPath, branch.largeFilesOnDisk,
                                              *edited.root, SizeKind::OnDisk);
    return edited;
}
