#include "platform/directory_walk.h"
#include "scan/classify_extension.h"
#include "scan/scan_state.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

constexpr std::uint64_t largeFileThreshold = 52428800;
constexpr std::size_t largeFileLimit = 100;
constexpr std::uint64_t statusRefreshInterval = 100;
// Progress is announced at most this often, checked where the status text is refreshed.
constexpr std::chrono::milliseconds newsInterval{33};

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

// Largest first; equal sizes by path, so the list is the same however the
// walk was spread over threads.
bool largerFile(const LargeFileEntry& a, const LargeFileEntry& b) {
    return a.size != b.size ? a.size > b.size : a.path < b.path;
}

std::string pathOf(const FolderNode& folder, std::string_view name) {
    std::string path = folder.path();
    appendPathComponent(path, name);
    return path;
}

// A file with several names, counted after the walk under the first of them
// in pre-order, whichever thread met which name first.
struct LinkedFile {
    FolderNode* folder;
    std::size_t position;      // in its folder's listing
    std::size_t foldersBefore; // of its folder's subfolders, those listed before it
    FileIdentity identity;
    std::uint64_t size;
    CategoryId category;
    std::string name;
};

// Where a file that may have other names was met first by the threads. It
// is counted there at once, the usual case, unless it is large or another
// name turns up: then every name is settled after the walk as a linked
// file's, and the count made here is taken back.
struct FirstSighting {
    FolderNode* folder;
    std::uint64_t size;
    std::uint32_t position;
    std::uint32_t foldersBefore;
    CategoryId category;
    bool counted;   // counted at once
    bool contested; // another name turned up
};

// The first sightings of every thread, by identity.
class Sightings {
  public:
    // True when the file is to be counted at once: its first sighting, and
    // not large (a large file's names are all settled after the walk, so the
    // large-file lists never need to forget one).
    bool countNow(const FileIdentity& identity, const FirstSighting& sighting) {
        const std::lock_guard lock(mutex);
        const auto [first, isNew] = byIdentity.try_emplace(identity, sighting);
        if (isNew) {
            first->second.counted = sighting.size <= largeFileThreshold;
            return first->second.counted;
        }
        first->second.contested = true;
        return false;
    }

    // After the walk: the sightings counted at once that another name
    // contests.
    template <typename Visit> void forEachContested(Visit visit) const {
        for (const auto& [identity, sighting] : byIdentity) {
            if (sighting.counted && sighting.contested) {
                visit(identity, sighting);
            }
        }
    }

  private:
    std::mutex mutex;
    std::unordered_map<FileIdentity, FirstSighting, FileIdentityHash> byIdentity; // guarded by mutex
};

// What one thread gathers, merged with the others' once the walk is over.
struct Tally {
    std::array<std::uint64_t, categoryCount> categoryBytes{};
    std::array<std::uint64_t, categoryCount> categoryFiles{};
    // A heap of at most largeFileLimit entries, the least of them on top.
    std::vector<LargeFileEntry> largeFiles;
    std::vector<LinkedFile> linkedFiles;
    std::uint64_t entriesSeen = 0;

    // The path of `folder`'s entry `name` for the status text, built from
    // the folder whose entry was shown last: the next is mostly that folder
    // or one below it, so a walk down a deep chain stays linear in depth.
    std::string statusPathOf(const FolderNode& folder, std::string_view name) {
        std::vector<const FolderNode*> below;
        const FolderNode* ancestor = &folder;
        for (; ancestor != nullptr && ancestor != statusFolder; ancestor = ancestor->parent) {
            below.push_back(ancestor);
        }
        if (ancestor == nullptr) {
            statusFolderPath = below.back()->name;
            below.pop_back();
        }
        for (auto step = below.rbegin(); step != below.rend(); ++step) {
            appendPathComponent(statusFolderPath, (*step)->name);
        }
        statusFolder = &folder;
        std::string path = statusFolderPath;
        appendPathComponent(path, name);
        return path;
    }

    void addFile(FolderNode& folder, std::string_view name, std::uint64_t size, CategoryId category) {
        const auto index = static_cast<std::size_t>(category);
        categoryBytes[index] += size;
        categoryFiles[index] += 1;
        folder.totalSize += size;
        folder.fileCount += 1;
        folder.categorySize[index] += size;
        if (size > largeFileThreshold) {
            keepIfLarge(folder, name, size, category);
        }
    }

  private:
    void keepIfLarge(const FolderNode& folder, std::string_view name, std::uint64_t size,
                     CategoryId category) {
        if (largeFiles.size() == largeFileLimit && size < largeFiles.front().size) {
            return;
        }
        LargeFileEntry entry{pathOf(folder, name), size, category};
        if (largeFiles.size() == largeFileLimit) {
            if (!largerFile(entry, largeFiles.front())) {
                return;
            }
            std::pop_heap(largeFiles.begin(), largeFiles.end(), largerFile);
            largeFiles.pop_back();
        }
        largeFiles.push_back(std::move(entry));
        std::push_heap(largeFiles.begin(), largeFiles.end(), largerFile);
    }

    const FolderNode* statusFolder = nullptr;
    std::string statusFolderPath;
};

// A folder waiting to be listed, with the open folder that listed it; the
// parent stays open only while some of its folders still wait.
struct PendingFolder {
    FolderNode* node;
    std::shared_ptr<const OpenFolder> parent; // none for the root
};

// Lists folders on several threads. Each folder is listed by one thread,
// which alone fills in its own totals and children, in its listing's order.
// A thread goes on with the first subfolder it found; the others wait on
// one shared stack, so no thread idles while any wait, and the most
// recently found go first, which keeps few folders open. Totals are rolled
// up, hard links settled and the large files merged once every thread has
// ended.
class FolderWalk {
  public:
    FolderWalk(ScanState& state, std::string rootPath, FolderNode& root)
        : state(state), rootPath(std::move(rootPath)) {
        pending.push_back({&root, nullptr});
    }

    // Runs the walk on `threads` threads, this one included; returns when
    // it is done or stopped. Threads that cannot be started leave the work
    // to the others.
    void run(unsigned threads) {
        tallies.resize(std::max(threads, 1u));
        std::vector<std::thread> helpers;
        for (unsigned i = 1; i < tallies.size(); ++i) {
            try {
                helpers.emplace_back(&FolderWalk::work, this, std::ref(tallies[i]));
            } catch (const std::system_error&) {
                break;
            }
        }
        work(tallies[0]);
        for (std::thread& helper : helpers) {
            helper.join();
        }
    }

    bool outOfMemory() const { return ranOutOfMemory; }
    std::vector<Tally> tallies;
    Sightings sightings;

  private:
    bool shouldEnd() const { return state.stopRequested || ranOutOfMemory; }

    void work(Tally& tally) {
        bool busyHere = false;
        try {
            for (;;) {
                PendingFolder folder;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [this] { return !pending.empty() || busy == 0 || shouldEnd(); });
                    if (pending.empty() || shouldEnd()) {
                        changed.notify_all();
                        return;
                    }
                    folder = std::move(pending.back());
                    pending.pop_back();
                    ++busy;
                    busyHere = true;
                }
                // Down a chain of single folders, handing each level to
                // another thread would only make the threads wait in turn.
                while (folder.node != nullptr && !shouldEnd()) {
                    PendingFolder next = listFolder(folder, tally);
                    folder = std::move(next);
                }
                std::lock_guard lock(mutex);
                --busy;
                busyHere = false;
                changed.notify_all();
            }
        } catch (const std::bad_alloc&) {
            std::lock_guard lock(mutex);
            ranOutOfMemory = true;
            busy -= busyHere ? 1 : 0;
            changed.notify_all();
        }
    }

    // Lists one folder; returns the first subfolder it found, for this
    // thread to list next, and shares the others.
    PendingFolder listFolder(PendingFolder& pendingFolder, Tally& tally) {
        FolderNode& node = *pendingFolder.node;
        auto folder =
            std::make_shared<OpenFolder>(pendingFolder.parent ? pendingFolder.parent->openChild(node.name)
                                                              : OpenFolder::openRoot(rootPath));
        pendingFolder.parent.reset();
        if (!folder->isOpen()) {
            node.unreadable = folder->unreadable();
            return {};
        }
        std::vector<FolderEntry> entries;
        node.unreadable = !folder->list(entries, state.stopRequested);
        std::vector<PendingFolder> found;
        std::uint64_t files = 0;
        std::uint64_t bytes = 0;
        for (std::size_t i = 0; i < entries.size() && !state.stopRequested; ++i) {
            const FolderEntry& entry = entries[i];
            // Counted per thread, so the text moves on every hundredth entry
            // some thread examines, folders included (a tree of folders alone
            // shows its progress too).
            if (tally.entriesSeen++ % statusRefreshInterval == 0) {
                state.setStatusText(tally.statusPathOf(node, entry.name));
                announceNewsNowAndThen();
            }
            if (entry.kind == EntryKind::Folder) {
                auto child = std::make_shared<FolderNode>();
                child->name = entry.name;
                child->parent = &node;
                node.children.push_back(child);
                if (entry.enter) {
                    found.push_back({child.get(), folder});
                }
            } else if (entry.kind == EntryKind::File) {
                const CategoryId category = categoryOfFileName(entry.name);
                if (entry.linked ||
                    (entry.mayHaveOtherNames &&
                     !sightings.countNow(entry.identity, {&node, entry.size, static_cast<std::uint32_t>(i),
                                                          static_cast<std::uint32_t>(node.children.size()),
                                                          category, false, false}))) {
                    tally.linkedFiles.push_back(
                        {&node, i, node.children.size(), entry.identity, entry.size, category, entry.name});
                    continue;
                }
                tally.addFile(node, entry.name, entry.size, category);
                bytes += entry.size;
                files += 1;
            }
        }
        node.children.shrink_to_fit();
        state.bytesScanned += bytes;
        state.filesScanned += files;
        if (found.empty()) {
            return {};
        }
        if (found.size() > 1) {
            std::lock_guard lock(mutex);
            pending.insert(pending.end(), std::make_move_iterator(found.rbegin()),
                           std::make_move_iterator(found.rend() - 1));
            changed.notify_all();
        }
        return std::move(found.front());
    }

    // Shared by the threads, so that together they announce no more often
    // than one would.
    void announceNewsNowAndThen() {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        auto last = lastNews.load();
        if (now - last >=
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(newsInterval).count() &&
            lastNews.compare_exchange_strong(last, now)) {
            state.announceNews();
        }
    }

    ScanState& state;
    const std::string rootPath;
    std::atomic<std::chrono::steady_clock::rep> lastNews{0};
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<PendingFolder> pending; // guarded by mutex
    unsigned busy = 0;                  // threads listing a folder; guarded by mutex
    std::atomic<bool> ranOutOfMemory{false};
};

// The folders in pre-order: each before its children, children in the order
// their folder listed them.
std::vector<FolderNode*> preOrder(FolderNode& root) {
    std::vector<FolderNode*> order;
    std::vector<FolderNode*> stack{&root};
    while (!stack.empty()) {
        FolderNode* folder = stack.back();
        stack.pop_back();
        order.push_back(folder);
        for (auto child = folder->children.rbegin(); child != folder->children.rend(); ++child) {
            stack.push_back(child->get());
        }
    }
    return order;
}

// Where a folder sits in pre-order.
struct Place {
    std::size_t index;
    std::size_t end; // one past the last folder of its subtree
    std::size_t depth;
};

// The places of the `wanted` folders, found in one pass over the tree that
// keeps only theirs: a stop must not wait on a map of every folder gathered.
std::unordered_map<const FolderNode*, Place> placesOf(const FolderNode& root,
                                                      const std::unordered_set<const FolderNode*>& wanted) {
    std::unordered_map<const FolderNode*, Place> places;
    struct Visit {
        const FolderNode* folder;
        std::size_t nextChild;
        bool wanted;
    };
    std::vector<Visit> path{{&root, 0, wanted.contains(&root)}};
    if (path.back().wanted) {
        places[&root] = {0, 0, 0};
    }
    std::size_t index = 1;
    while (!path.empty()) {
        Visit& visit = path.back();
        if (visit.nextChild < visit.folder->children.size()) {
            const FolderNode* child = visit.folder->children[visit.nextChild++].get();
            const bool isWanted = wanted.contains(child);
            if (isWanted) {
                places[child] = {index, 0, path.size()};
            }
            ++index;
            path.push_back({child, 0, isWanted});
        } else {
            if (visit.wanted) {
                places.at(visit.folder).end = index;
            }
            path.pop_back();
        }
    }
    return places;
}

struct Gathered {
    std::map<CategoryId, CategoryStats> categories = emptyCategoryRows();
    std::vector<LargeFileEntry> largeFiles;
    std::uint64_t unreadableFolders = 0;
};

// Settles what the threads gathered into the results of one sequential walk:
// files with several names counted once, under their first name in
// pre-order; each folder's totals rolled up into the folders above it; the
// large files largest first.
Gathered settle(ScanState& state, FolderNode& root, std::vector<Tally>& tallies, const Sightings& sightings) {
    Gathered gathered;
    const std::vector<FolderNode*> order = preOrder(root);
    std::vector<LinkedFile> linked;
    Tally settled;
    for (Tally& tally : tallies) {
        for (int i = 0; i < categoryCount; ++i) {
            settled.categoryBytes[i] += tally.categoryBytes[i];
            settled.categoryFiles[i] += tally.categoryFiles[i];
        }
        std::move(tally.linkedFiles.begin(), tally.linkedFiles.end(), std::back_inserter(linked));
        std::move(tally.largeFiles.begin(), tally.largeFiles.end(), std::back_inserter(gathered.largeFiles));
    }
    sightings.forEachContested([&](const FileIdentity& identity, const FirstSighting& first) {
        const auto index = static_cast<std::size_t>(first.category);
        first.folder->totalSize -= first.size;
        first.folder->fileCount -= 1;
        first.folder->categorySize[index] -= first.size;
        settled.categoryBytes[index] -= first.size;
        settled.categoryFiles[index] -= 1;
        state.bytesScanned -= first.size;
        state.filesScanned -= 1;
        // Not large, so its name is never needed.
        linked.push_back(
            {first.folder, first.position, first.foldersBefore, identity, first.size, first.category, {}});
    });
    if (!linked.empty()) {
        // Where a sequential walk meets each file: a file listed before its
        // folder's subfolder k comes just before that subfolder in pre-order,
        // one listed after all of them just after its folder's subtree, and
        // there before the files of the folders around it.
        std::unordered_set<const FolderNode*> wanted;
        for (const LinkedFile& file : linked) {
            wanted.insert(file.folder);
            if (file.foldersBefore < file.folder->children.size()) {
                wanted.insert(file.folder->children[file.foldersBefore].get());
            }
        }
        const std::unordered_map<const FolderNode*, Place> places = placesOf(root, wanted);
        const auto keyOf = [&places](const LinkedFile& file) {
            const Place& place = places.at(file.folder);
            const std::size_t anchor = file.foldersBefore < file.folder->children.size()
                                           ? places.at(file.folder->children[file.foldersBefore].get()).index
                                           : place.end;
            return std::make_tuple(anchor, ~place.depth, file.position);
        };
        std::sort(linked.begin(), linked.end(),
                  [&keyOf](const LinkedFile& a, const LinkedFile& b) { return keyOf(a) < keyOf(b); });
        std::unordered_set<FileIdentity, FileIdentityHash> counted;
        for (const LinkedFile& file : linked) {
            if (counted.insert(file.identity).second) {
                settled.addFile(*file.folder, file.name, file.size, file.category);
                state.bytesScanned += file.size;
                state.filesScanned += 1;
            }
        }
        std::move(settled.largeFiles.begin(), settled.largeFiles.end(),
                  std::back_inserter(gathered.largeFiles));
    }
    for (int i = 0; i < categoryCount; ++i) {
        CategoryStats& row = gathered.categories[static_cast<CategoryId>(i)];
        row.totalSize = settled.categoryBytes[i];
        row.fileCount = settled.categoryFiles[i];
    }
    for (auto folder = order.rbegin(); folder != order.rend(); ++folder) {
        gathered.unreadableFolders += (*folder)->unreadable ? 1 : 0;
        if (FolderNode* parent = (*folder)->parent) {
            parent->totalSize += (*folder)->totalSize;
            parent->fileCount += (*folder)->fileCount;
            for (int i = 0; i < categoryCount; ++i) {
                parent->categorySize[i] += (*folder)->categorySize[i];
            }
        }
    }
    std::sort(gathered.largeFiles.begin(), gathered.largeFiles.end(), largerFile);
    if (gathered.largeFiles.size() > largeFileLimit) {
        gathered.largeFiles.resize(largeFileLimit);
    }
    return gathered;
}

// The worker thread. Nothing escapes it: running out of memory ends the walk
// early and publishes what was gathered; `scanning` is cleared whatever
// happened, and only then is the end announced.
void scanWorker(ScanState& state, std::string rootPath, unsigned threads) {
    bool outOfMemory = false;
    try {
        auto root = std::make_shared<FolderNode>();
        root->name = rootPath;
        allowManyOpenFolders();
        FolderWalk walk(state, rootPath, *root);
        walk.run(threads);
        outOfMemory = walk.outOfMemory();
        Gathered gathered = settle(state, *root, walk.tallies, walk.sightings);
        state.publish(std::move(gathered.categories), std::move(gathered.largeFiles), std::move(root),
                      gathered.unreadableFolders);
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
    state.announceNews();
}

} // namespace

unsigned defaultScanThreads(const std::string& rootPath) {
    if (isOnRotationalDisk(rootPath)) {
        return 1;
    }
    return std::max(std::thread::hardware_concurrency(), 1u);
}

void ScanState::startScan(const std::string& rootPath, unsigned threads) {
    if (scanning) {
        return;
    }
    resetResults();
    scanning = true;
    try {
        worker = std::thread(scanWorker, std::ref(*this), rootPath,
                             threads > 0 ? threads : defaultScanThreads(rootPath));
    } catch (const std::exception&) {
        scanning = false;
        setStatusText(scanThreadFailedText);
    }
}
