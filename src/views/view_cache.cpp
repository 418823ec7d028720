#include "views/view_cache.h"

#include <algorithm>

namespace {

// The folder at the end of `names` from `root`, whose own name is the first.
std::shared_ptr<FolderNode> folderNamed(const std::shared_ptr<FolderNode>& root,
                                        const std::vector<std::string>& names) {
    if (!root || names.empty() || root->name != names.front()) {
        return nullptr;
    }
    std::shared_ptr<FolderNode> folder = root;
    for (auto name = names.begin() + 1; name != names.end() && folder; ++name) {
        const auto& children = folder->children;
        const auto child =
            std::find_if(children.begin(), children.end(),
                         [&](const std::shared_ptr<FolderNode>& c) { return c->name == *name; });
        folder = child != children.end() ? *child : nullptr;
    }
    return folder;
}

// Where the record of the file `name` starts in `files`, or noFile.
std::size_t fileNamed(const FolderFiles& files, const std::string& name) {
    for (std::size_t offset = 0; offset < files.end(); offset = files.next(offset)) {
        if (files.at(offset).name == name) {
            return offset;
        }
    }
    return noFile;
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

void ViewCache::select(const std::shared_ptr<FolderNode>& folder, std::size_t file) {
    selectedFolder = folder;
    selectedFile = file;
    selectedNames.clear();
    for (const FolderNode* f = folder.get(); f != nullptr; f = f->parent) {
        selectedNames.push_back(f->name);
    }
    std::reverse(selectedNames.begin(), selectedNames.end());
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
        selectedFile = fileNamed(folder->files, selectedFileName);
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
