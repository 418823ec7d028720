#include "views/view_cache.h"

#include "scan/tree_edit.h"

#include <algorithm>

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

void ViewCache::select(const std::shared_ptr<FolderNode>& folder, std::size_t file) {
    selectedFolder = folder;
    selectedFile = file;
    selectedNames = folder ? placeOf(*folder).folders : std::vector<std::string>{};
    selectedFileName = folder && file != noFile ? std::string(folder->files.at(file).name) : std::string();
}

void ViewCache::follow(const ScanResults& published) {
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
}
