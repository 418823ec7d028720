#include "platform/directory_walk.h"
#include "scan/classify_extension.h"
#include "scan/scan_state.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <new>
#include <utility>

namespace {

constexpr std::uint64_t largeFileThreshold = 52428800;
constexpr std::size_t largeFileLimit = 100;
constexpr std::uint64_t statusRefreshInterval = 100;

CategoryId categoryOfFileName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return classifyExtension({});
    }
    const std::string_view extension = name.substr(dot);
    if (extension.size() > longestClassifiedExtension) {
        return CategoryId::Other;
    }
    char lowered[longestClassifiedExtension];
    std::transform(extension.begin(), extension.end(), lowered,
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return classifyExtension({lowered, extension.size()});
}

bool largerFile(const LargeFileEntry& a, const LargeFileEntry& b) {
    return a.size > b.size;
}

// What one walk gathers, private to the worker thread until it publishes.
// Folder totals are rolled up into the parent when a folder is left, so each
// file costs one update whatever its depth; leaving every open folder at the
// end (completed, stopped or cut short) gives each folder its cumulative
// totals.
class TreeBuilder {
  public:
    explicit TreeBuilder(const std::string& rootPath) : root(std::make_shared<FolderNode>()) {
        root->name = rootPath;
        for (int i = 0; i < categoryCount; ++i) {
            rows[i] = &categories[static_cast<CategoryId>(i)];
        }
        openFolders.push_back({root.get(), 0});
        currentPath = rootPath;
    }

    // The full path of an entry of the folder being listed.
    const std::string& pathOf(std::string_view name) {
        scratchPath.assign(currentPath);
        appendPathComponent(scratchPath, name);
        return scratchPath;
    }

    void enterFolder(std::string_view name) {
        auto node = std::make_shared<FolderNode>();
        node->name = name;
        FolderNode* parent = openFolders.back().node;
        node->parent = parent;
        parent->children.push_back(node);
        openFolders.push_back({node.get(), currentPath.size()});
        appendPathComponent(currentPath, name);
    }

    // `unreadable`: part of what the folder holds could not be read.
    void leaveFolder(bool unreadable) {
        const OpenFolder left = openFolders.back();
        openFolders.pop_back();
        currentPath.resize(left.parentPathLength);
        FolderNode* folder = left.node;
        if (unreadable) {
            markUnreadable(*folder);
        }
        folder->children.shrink_to_fit();
        FolderNode* parent = openFolders.back().node;
        parent->totalSize += folder->totalSize;
        parent->fileCount += folder->fileCount;
        for (int i = 0; i < categoryCount; ++i) {
            parent->categorySize[i] += folder->categorySize[i];
        }
    }

    // Folders left open by a stop are complete as far as the walk got.
    void leaveAllFolders() {
        while (openFolders.size() > 1) {
            leaveFolder(false);
        }
    }

    void markUnreadable(FolderNode& folder) {
        folder.unreadable = true;
        ++unreadableFolders;
    }

    void addFile(std::string_view name, std::uint64_t size, CategoryId category) {
        CategoryStats& row = *rows[static_cast<int>(category)];
        row.totalSize += size;
        row.fileCount += 1;
        FolderNode* folder = openFolders.back().node;
        folder->totalSize += size;
        folder->fileCount += 1;
        folder->categorySize[static_cast<int>(category)] += size;
        if (size > largeFileThreshold) {
            keepIfLarge(name, size, category);
        }
    }

    // Sorts the large files largest first (ties in no defined order).
    void finishLargeFiles() { std::sort_heap(largeFiles.begin(), largeFiles.end(), largerFile); }

    std::shared_ptr<FolderNode> root;
    std::map<CategoryId, CategoryStats> categories = emptyCategoryRows();
    // While walking: a heap of at most largeFileLimit entries, smallest on top.
    std::vector<LargeFileEntry> largeFiles;
    std::uint64_t unreadableFolders = 0;

  private:
    void keepIfLarge(std::string_view name, std::uint64_t size, CategoryId category) {
        if (largeFiles.size() == largeFileLimit) {
            if (size <= largeFiles.front().size) {
                return;
            }
            std::pop_heap(largeFiles.begin(), largeFiles.end(), largerFile);
            largeFiles.pop_back();
        }
        largeFiles.push_back({pathOf(name), size, category});
        std::push_heap(largeFiles.begin(), largeFiles.end(), largerFile);
    }

    struct OpenFolder {
        FolderNode* node;
        std::size_t parentPathLength;
    };
    std::array<CategoryStats*, categoryCount> rows; // into `categories`, whose nodes never move
    std::vector<OpenFolder> openFolders;            // the root first, the folder being listed last
    std::string currentPath;                        // the path of the folder being listed
    std::string scratchPath;
};

// Walks until the tree is done or a stop is requested.
void walk(ScanState& state, TreeBuilder& tree, const std::string& rootPath) {
    DirectoryWalk walk(rootPath);
    WalkEvent event;
    while (!state.stopRequested && walk.next(event)) {
        if (event.kind == WalkEventKind::FolderEnd) {
            tree.leaveFolder(event.unreadable);
            continue;
        }
        // Before the entry is counted: every entry met while the count stands
        // at a multiple of the interval shows its path.
        if (state.filesScanned % statusRefreshInterval == 0) {
            state.setStatusText(tree.pathOf(event.name));
        }
        switch (event.kind) {
        case WalkEventKind::Folder:
            tree.enterFolder(event.name);
            break;
        case WalkEventKind::File:
            tree.addFile(event.name, event.size, categoryOfFileName(event.name));
            state.bytesScanned += event.size;
            state.filesScanned += 1;
            break;
        default:
            break;
        }
    }
    if (walk.rootUnreadable()) {
        tree.markUnreadable(*tree.root);
    }
}

void publish(ScanState& state, TreeBuilder& tree) {
    tree.leaveAllFolders();
    tree.finishLargeFiles();
    state.publish(std::move(tree.categories), std::move(tree.largeFiles), std::move(tree.root),
                  tree.unreadableFolders);
}

// The worker thread. Nothing escapes it: running out of memory ends the walk
// early and publishes what was gathered; `scanning` is cleared last whatever
// happened.
void scanWorker(ScanState& state, std::string rootPath) {
    bool outOfMemory = false;
    try {
        TreeBuilder tree(rootPath);
        try {
            walk(state, tree, rootPath);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
        publish(state, tree);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }
    const std::string_view finalText = outOfMemory           ? scanOutOfMemoryText
                                       : state.stopRequested ? scanStoppedText
                                                             : scanCompleteText;
    try {
        state.setStatusText(finalText);
    } catch (const std::bad_alloc&) {
        // The status keeps the last path shown; `scanning` still ends below.
    }
    state.scanning = false;
}

} // namespace

void ScanState::startScan(const std::string& rootPath) {
    if (scanning) {
        return;
    }
    resetResults();
    scanning = true;
    try {
        worker = std::thread(scanWorker, std::ref(*this), rootPath);
    } catch (const std::exception&) {
        scanning = false;
        setStatusText(scanThreadFailedText);
    }
}
