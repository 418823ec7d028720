/*
 * Keeps the selection, the zoom and the cached orders, map and tree in step with the scan's
 * published results. Taking results compares their generation with the last one seen; a new one
 * empties the caches and looks the selection and zoom up again by name, since the new tree may
 * hold other objects. The zoom functions find their folder under the current root and then select
 * it, which moves the zoom.
 */
#include "views/view_cache.h"

#include "scan/tree_edit.h"

#include <algorithm>

namespace {

// The deepest folder that `names` leads to from `root`, whose own name is
// the first, and how many of the names it took; the root itself (none taken)
// when even the first is not its name.
std::shared_ptr<FolderNode> nearestNamed(const std::shared_ptr<FolderNode>& root,
                                         const std::vector<std::string>& names, std::size_t& taken) {
    taken = 0;
    if (!root || names.empty() || root->name != names.front()) {
        return root;
    }
    std::shared_ptr<FolderNode> folder = root;
    // For three names of which the last is missing, this ends at the second folder with `taken` at
    // 2; only a full match leaves it at `names.size()`.
    for (taken = 1; taken < names.size(); ++taken) {
        const auto& children = folder->children;
        const auto child =
            std::find_if(children.begin(), children.end(),
                         [&](const std::shared_ptr<FolderNode>& c) { return c && c->name == names[taken]; });
        if (child == children.end()) {
            break;
        }
        folder = *child;
    }
    return folder;
}

} // namespace

std::shared_ptr<const ScanResults> ViewCache::take(const ScanState& scan) {
    std::shared_ptr<const ScanResults> results = scan.results();
    follow(*results);
    return results;
}

void ViewCache::showSizes(SizeKind kind) {
    if (kind == sizes) {
        return;
    }
    sizes = kind;
    orders.sortBy(kind);
    map.clear();
    tree.clear();
}

// Without a folder the selection is cleared but the zoom stays. `file` must be `noFile` or an
// index into the folder's files, or `at` throws.
void ViewCache::select(const std::shared_ptr<FolderNode>& folder, std::size_t file) {
    selectedFolder = folder;
    selectedFile = file;
    selectedNames = folder ? placeOf(*folder).folders : std::vector<std::string>();
    selectedFileName = folder && file != noFile ? std::string(folder->files.at(file).name) : std::string();
    if (folder) {
        zoomNames = selectedNames;
        findZoom(false);
    }
}

// Looks the folder up by name from the current root, and does nothing unless its whole path is
// found there.
void ViewCache::zoomInto(const FolderNode& folder) {
    std::size_t taken = 0;
    const std::vector<std::string> names = placeOf(folder).folders;
    if (auto found = nearestNamed(root_.lock(), names, taken); found && taken == names.size()) {
        select(found, noFile);
    }
}

void ViewCache::zoomToLevel(std::size_t level) {
    if (level >= zoomedNames_.size()) {
        return;
    }
    std::size_t taken = 0;
    // A copy, since selecting rewrites `zoomedNames_`. Level 1 takes the first two names.
    const std::vector<std::string> names(zoomedNames_.begin(),
                                         zoomedNames_.begin() + static_cast<std::ptrdiff_t>(level) + 1);
    if (auto found = nearestNamed(root_.lock(), names, taken); found && taken == names.size()) {
        select(found, noFile);
    }
}

void ViewCache::zoomOut() {
    if (zoomedNames_.size() > 1) {
        zoomToLevel(zoomedNames_.size() - 2);
    }
}

// `zoomNames` is the place wanted, `zoomedNames_` the part of it found. Without `trim` the wanted
// names stay, so the zoom can go deeper again as a running scan finds more.
void ViewCache::findZoom(bool trim) {
    const std::shared_ptr<FolderNode> root = root_.lock();
    std::size_t taken = 0;
    const std::shared_ptr<FolderNode> shown = nearestNamed(root, zoomNames, taken);
    zoomed = shown;
    if (!shown) {
        zoomedNames_.clear();
    } else if (taken == 0) {
        zoomedNames_ = {shown->name};
    } else {
        zoomedNames_.assign(zoomNames.begin(), zoomNames.begin() + static_cast<std::ptrdiff_t>(taken));
    }
    if (trim) {
        zoomNames = zoomedNames_;
    }
}

void ViewCache::follow(const ScanResults& published) {
    // Repeated calls within a frame stop here unless new results came out.
    if (published.generation == generation) {
        return;
    }
    generation = published.generation;
    orders.clear();
    map.clear();
    tree.clear();
    selectedFolder = folderNamed(published.root, selectedNames);
    selectedFile = noFile;
    if (const auto folder = selectedFolder.lock(); folder && !selectedFileName.empty()) {
        selectedFile = fileNamed(folder->files, selectedFileName).value_or(noFile);
        if (selectedFile == noFile) {
            selectedFolder.reset(); // a file not there (yet) selects nothing
        }
    }
    // Kept while it may still turn up: in no tree yet (a scan has just
    // started), or in one a running scan has not finished.
    if (selectedFolder.expired() && published.root && !published.live) {
        selectedNames.clear();
        selectedFileName.clear();
    }
    // Set before the zoom is looked up, which starts from `root_`. Only a finished tree trims the
    // wanted names.
    root_ = published.root;
    findZoom(published.root && !published.live);
}
