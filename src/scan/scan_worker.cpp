#include "platform/directory_walk.h"
#include "scan/classify_extension.h"
#include "scan/scan_state.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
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

// A file as a thread met it: enough to count it later under this name.
struct SeenFile {
    FileIdentity identity;
    FolderNode* folder;
    std::uint64_t size;
    std::uint32_t position;      // in its folder's listing
    std::uint32_t foldersBefore; // of its folder's subfolders, those listed before it
    CategoryId category;
};

// A file with several names, counted after the walk under the first of them
// in pre-order, whichever thread met which name first.
struct LinkedFile : SeenFile {
    std::string name;
};

// Whether a file that may have other names is counted where the threads
// first meet it: a large one waits until the walk is over, so the
// large-file lists never need to forget one.
bool countedAtOnce(const SeenFile& file) {
    return file.size <= largeFileThreshold;
}

// Where the threads first met each file that may have other names. It is
// counted there at once, the usual case, unless it is large or another name
// turns up: then every name is settled after the walk as a linked file's,
// and the count made here is taken back. The records sit in a deque, found
// through a flat table of their numbers: some 56 bytes a file, freed in a
// few large pieces when the walk is over.
class Sightings {
  public:
    // True when the file is to be counted at once.
    bool countNow(const SeenFile& file) {
        const std::lock_guard lock(mutex);
        if ((records.size() + 1) * 2 > slots.size()) {
            grow();
        }
        std::uint32_t& slot = slots[slotOf(file.identity)];
        if (slot == 0) {
            records.push_back(file);
            slot = static_cast<std::uint32_t>(records.size());
            return countedAtOnce(file);
        }
        if (countedAtOnce(records[slot - 1])) {
            contested.push_back(slot - 1);
        }
        return false;
    }

    // After the walk: the sightings counted at once that another name
    // contests, each once.
    template <typename Visit> void forEachContested(Visit visit) const {
        std::vector<std::size_t> numbers = contested; // a third name contests again
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        for (const std::size_t number : numbers) {
            visit(records[number]);
        }
    }

  private:
    // The slot holding `identity`, or the empty one where it goes.
    std::size_t slotOf(const FileIdentity& identity) const {
        const std::size_t mask = slots.size() - 1;
        const std::size_t home = mask & FileIdentityHash{}(identity);
        for (std::size_t slot = home;; slot = (slot + 1) & mask) {
            if (slots[slot] == 0 || records[slots[slot] - 1].identity == identity) {
                return slot;
            }
        }
    }

    void grow() {
        std::vector<std::uint32_t> old(slots.empty() ? 1024 : slots.size() * 2, 0);
        old.swap(slots);
        for (const std::uint32_t number : old) {
            if (number != 0) {
                slots[slotOf(records[number - 1].identity)] = number;
            }
        }
    }

    std::mutex mutex;
    // Guarded by mutex while threads run.
    std::deque<SeenFile> records;
    std::vector<std::uint32_t> slots; // a record's number from 1, 0 for none; at most half full
    std::vector<std::size_t> contested;
};

// A listed folder some of whose subfolders are not finished yet: listed,
// with everything below them. The thread that finishes the last of them
// adds their totals to the folder's own and goes on up, so a folder's
// totals are whole the moment everything below it is, and a stopped walk
// settles only what was still waiting.
struct Unfinished {
    FolderNode* folder;
    Unfinished* above; // none for the root
    std::atomic<std::size_t> waiting;
};

// Adds one set of totals (a folder's, or a change to them) to another.
template <typename To, typename From> void addTotals(To& to, const From& from) {
    to.totalSize += from.totalSize;
    to.fileCount += from.fileCount;
    for (int i = 0; i < categoryCount; ++i) {
        to.categorySize[i] += from.categorySize[i];
    }
}

void addChildrenTotals(FolderNode& folder) {
    for (const auto& child : folder.children) {
        addTotals(folder, *child);
    }
}

// A subfolder of `above` is finished. Any thread.
void finishedBelow(Unfinished* above) {
    while (above != nullptr && above->waiting.fetch_sub(1) == 1) {
        addChildrenTotals(*above->folder);
        above = above->above;
    }
}

// What one thread gathers, merged with the others' once the walk is over.
struct Tally {
    std::array<std::uint64_t, categoryCount> categoryBytes{};
    std::array<std::uint64_t, categoryCount> categoryFiles{};
    // A heap of at most largeFileLimit entries, the least of them on top.
    std::vector<LargeFileEntry> largeFiles;
    std::vector<LinkedFile> linkedFiles;
    std::uint64_t entriesSeen = 0;
    std::uint64_t unreadableFolders = 0;
    // Those of the folders this thread listed that had subfolders; they
    // stay in place until the walk is over.
    std::deque<Unfinished> unfinished;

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

    // A file met during the walk: in the categories, the large files and
    // its folder's own totals.
    void addFile(FolderNode& folder, std::string_view name, std::uint64_t size, CategoryId category) {
        countFile(folder, name, size, category);
        const auto index = static_cast<std::size_t>(category);
        folder.totalSize += size;
        folder.fileCount += 1;
        folder.categorySize[index] += size;
    }

    // A file in the categories and the large files only.
    void countFile(const FolderNode& folder, std::string_view name, std::uint64_t size, CategoryId category) {
        const auto index = static_cast<std::size_t>(category);
        categoryBytes[index] += size;
        categoryFiles[index] += 1;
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

// A folder waiting to be listed, with the open folder that listed it (the
// parent stays open only while some of its folders still wait) and the
// parent's count of what it waits for.
struct PendingFolder {
    FolderNode* node = nullptr;
    std::shared_ptr<const OpenFolder> parent; // none for the root
    Unfinished* above = nullptr;              // none for the root
};

// Lists folders on several threads. Each folder is listed by one thread,
// which alone fills in its own totals and children, in its listing's order.
// A thread goes on with the first subfolder it found; the others wait on
// one shared stack, so no thread idles while any wait, and the most
// recently found go first, which keeps few folders open. Totals are added
// up the tree as folders are finished; hard links are settled and the large
// files merged once every thread has ended.
class FolderWalk {
  public:
    FolderWalk(ScanState& state, std::string rootPath, FolderNode& root)
        : state(state), rootPath(std::move(rootPath)) {
        pending.push_back({&root, nullptr, nullptr});
    }

    // Runs the walk on `threads` threads, this one included; returns when
    // it is done or stopped, with every folder's totals added up the tree.
    // Threads that cannot be started leave the work to the others.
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
        // A walk that ended early leaves folders unlisted: they stand empty.
        for (const PendingFolder& folder : pending) {
            finishedBelow(folder.above);
        }
        pending.clear();
    }

    bool outOfMemory() const { return ranOutOfMemory; }
    std::deque<Tally> tallies; // never moved: other threads hold their unfinished folders
    Sightings sightings;

  private:
    bool shouldEnd() const { return state.stopRequested || ranOutOfMemory; }

    void work(Tally& tally) {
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
            }
            // Down a chain of single folders, handing each level to another
            // thread would only make the threads wait in turn.
            try {
                while (folder.node != nullptr && !shouldEnd()) {
                    folder = listFolder(std::exchange(folder, {}), tally);
                }
            } catch (const std::bad_alloc&) {
                ranOutOfMemory = true;
            }
            if (folder.node != nullptr) {
                finishedBelow(folder.above); // left unlisted: the walk is ending
            }
            std::lock_guard lock(mutex);
            --busy;
            changed.notify_all();
        }
    }

    // Lists one folder; returns the first subfolder it found, for this
    // thread to list next, and shares the others. The folder is finished,
    // or waits for its subfolders, even when memory runs out meanwhile.
    PendingFolder listFolder(PendingFolder pendingFolder, Tally& tally) {
        std::vector<PendingFolder> found;
        Unfinished* unfinished = nullptr;
        try {
            found = examineFolder(pendingFolder, tally);
            if (!found.empty()) {
                unfinished =
                    &tally.unfinished.emplace_back(pendingFolder.node, pendingFolder.above, found.size());
            }
        } catch (const std::bad_alloc&) {
            finishedBelow(pendingFolder.above); // with what it gathered; its subfolders stay empty
            throw;
        }
        if (found.empty()) {
            finishedBelow(pendingFolder.above);
            return {};
        }
        for (PendingFolder& subfolder : found) {
            subfolder.above = unfinished;
        }
        if (found.size() > 1) {
            try {
                std::lock_guard lock(mutex);
                pending.insert(pending.end(), std::make_move_iterator(found.rbegin()),
                               std::make_move_iterator(found.rend() - 1));
                changed.notify_all();
            } catch (const std::bad_alloc&) {
                for (std::size_t i = 0; i < found.size(); ++i) {
                    finishedBelow(unfinished);
                }
                throw;
            }
        }
        return std::move(found.front());
    }

    // Opens and lists the folder, adds its files and its subfolders' nodes;
    // returns the subfolders to list in turn.
    std::vector<PendingFolder> examineFolder(PendingFolder& pendingFolder, Tally& tally) {
        FolderNode& node = *pendingFolder.node;
        auto folder =
            std::make_shared<OpenFolder>(pendingFolder.parent ? pendingFolder.parent->openChild(node.name)
                                                              : OpenFolder::openRoot(rootPath));
        pendingFolder.parent.reset();
        std::vector<PendingFolder> found;
        if (!folder->isOpen()) {
            node.unreadable = folder->unreadable();
            tally.unreadableFolders += node.unreadable ? 1 : 0;
            return found;
        }
        std::vector<FolderEntry> entries;
        node.unreadable = !folder->list(entries, state.stopRequested);
        tally.unreadableFolders += node.unreadable ? 1 : 0;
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
                    found.push_back({child.get(), folder, nullptr});
                }
            } else if (entry.kind == EntryKind::File) {
                const CategoryId category = categoryOfFileName(entry.name);
                // Made only for a file that may have other names.
                const auto seen = [&] {
                    return SeenFile{entry.identity,
                                    &node,
                                    entry.size,
                                    static_cast<std::uint32_t>(i),
                                    static_cast<std::uint32_t>(node.children.size()),
                                    category};
                };
                if (entry.linked || (entry.mayHaveOtherNames && !sightings.countNow(seen()))) {
                    tally.linkedFiles.push_back({seen(), entry.name});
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
        return found;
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
    std::vector<PendingFolder> pending; // guarded by mutex while threads run
    unsigned busy = 0;                  // threads listing a folder; guarded by mutex
    std::atomic<bool> ranOutOfMemory{false};
};

// The folders `from` and every folder above them, each with its depth (the
// root's is 0), found by going up from each until a folder already known.
// Deepest first.
std::vector<std::pair<std::size_t, FolderNode*>> withFoldersAbove(const std::vector<FolderNode*>& from) {
    std::unordered_map<const FolderNode*, std::size_t> depths;
    std::vector<std::pair<std::size_t, FolderNode*>> folders;
    std::vector<FolderNode*> path;
    for (FolderNode* start : from) {
        FolderNode* folder = start;
        for (; folder != nullptr && !depths.contains(folder); folder = folder->parent) {
            path.push_back(folder);
        }
        std::size_t depth = folder != nullptr ? depths.at(folder) + 1 : 0;
        for (auto step = path.rbegin(); step != path.rend(); ++step, ++depth) {
            depths.emplace(*step, depth);
            folders.emplace_back(depth, *step);
        }
        path.clear();
    }
    std::sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return folders;
}

// What settling adds to one folder's own totals, and so to every folder's
// above it. Kept modulo 2^64: a count taken back is a change below zero,
// which the additions make good.
struct Change {
    std::uint64_t totalSize = 0;
    std::uint64_t fileCount = 0;
    std::array<std::uint64_t, categoryCount> categorySize{};

    void add(std::uint64_t size, CategoryId category, bool takenBack) {
        const std::uint64_t sign = takenBack ? ~std::uint64_t{0} : 1; // -1 or 1, modulo 2^64
        totalSize += sign * size;
        fileCount += sign;
        categorySize[static_cast<std::size_t>(category)] += sign * size;
    }
};

// Applies each folder's change to it and to every folder above it, visiting
// each of those folders once.
void carryUp(std::unordered_map<FolderNode*, Change>& changes) {
    std::vector<FolderNode*> changed;
    for (const auto& [folder, change] : changes) {
        changed.push_back(folder);
    }
    const auto folders = withFoldersAbove(changed);
    for (const auto& [depth, folder] : folders) {
        changes.try_emplace(folder);
    }
    for (const auto& [depth, folder] : folders) {
        const Change change = changes.at(folder);
        addTotals(*folder, change);
        if (folder->parent != nullptr) {
            addTotals(changes.at(folder->parent), change);
        }
    }
}

// Orders files with several names as a sequential walk meets them, without
// going over the whole tree: only the folders that hold them, the
// subfolders listed just after them, and the folders above. A walk goes
// into a folder and comes out of it; numbering both moments in walk order,
// a file listed before its folder's subfolder k comes just before the walk
// goes into that subfolder, and one listed after all of them just before
// it comes out of its own folder.
void sortInWalkOrder(std::vector<LinkedFile>& linked) {
    std::vector<FolderNode*> marks;
    for (const LinkedFile& file : linked) {
        marks.push_back(file.folder);
        if (file.foldersBefore < file.folder->children.size()) {
            marks.push_back(file.folder->children[file.foldersBefore].get());
        }
    }
    const auto folders = withFoldersAbove(marks);
    std::unordered_set<const FolderNode*> marked;
    for (const auto& [depth, folder] : folders) {
        marked.insert(folder);
    }
    std::unordered_map<const FolderNode*, std::size_t> goesIn;
    std::unordered_map<const FolderNode*, std::size_t> comesOut;
    std::size_t moment = 0;
    struct Visit {
        const FolderNode* folder;
        std::size_t nextChild;
    };
    const FolderNode* root = folders.back().second;
    goesIn[root] = moment++;
    std::vector<Visit> path{{root, 0}};
    while (!path.empty()) {
        Visit& visit = path.back();
        const auto& children = visit.folder->children;
        while (visit.nextChild < children.size() && !marked.contains(children[visit.nextChild].get())) {
            ++visit.nextChild;
        }
        if (visit.nextChild < children.size()) {
            const FolderNode* child = children[visit.nextChild++].get();
            goesIn[child] = moment++;
            path.push_back({child, 0});
        } else {
            comesOut[visit.folder] = moment++;
            path.pop_back();
        }
    }
    const auto keyOf = [&](const LinkedFile& file) {
        const std::size_t anchor = file.foldersBefore < file.folder->children.size()
                                       ? goesIn.at(file.folder->children[file.foldersBefore].get())
                                       : comesOut.at(file.folder);
        return std::make_pair(anchor, file.position);
    };
    std::sort(linked.begin(), linked.end(),
              [&keyOf](const LinkedFile& a, const LinkedFile& b) { return keyOf(a) < keyOf(b); });
}

struct Gathered {
    std::map<CategoryId, CategoryStats> categories = emptyCategoryRows();
    std::vector<LargeFileEntry> largeFiles;
    std::uint64_t unreadableFolders = 0;
};

// Settles what the threads gathered into the results of one sequential walk:
// files with several names counted once, under their first name in
// pre-order, in their folders' totals and those above; the large files
// largest first. Its cost grows with the linked files and the large files,
// not with the tree, so a stopped walk ends soon whatever it gathered.
Gathered settle(ScanState& state, std::deque<Tally>& tallies, const Sightings& sightings) {
    Gathered gathered;
    std::vector<LinkedFile> linked;
    Tally settled;
    for (Tally& tally : tallies) {
        for (int i = 0; i < categoryCount; ++i) {
            settled.categoryBytes[i] += tally.categoryBytes[i];
            settled.categoryFiles[i] += tally.categoryFiles[i];
        }
        gathered.unreadableFolders += tally.unreadableFolders;
        std::move(tally.linkedFiles.begin(), tally.linkedFiles.end(), std::back_inserter(linked));
        std::move(tally.largeFiles.begin(), tally.largeFiles.end(), std::back_inserter(gathered.largeFiles));
    }
    std::unordered_map<FolderNode*, Change> changes;
    sightings.forEachContested([&](const SeenFile& first) {
        const auto index = static_cast<std::size_t>(first.category);
        changes[first.folder].add(first.size, first.category, true);
        settled.categoryBytes[index] -= first.size;
        settled.categoryFiles[index] -= 1;
        state.bytesScanned -= first.size;
        state.filesScanned -= 1;
        // Not large, so its name is never needed.
        linked.push_back({first, {}});
    });
    if (!linked.empty()) {
        sortInWalkOrder(linked);
        std::unordered_set<FileIdentity, FileIdentityHash> counted;
        for (const LinkedFile& file : linked) {
            if (counted.insert(file.identity).second) {
                settled.countFile(*file.folder, file.name, file.size, file.category);
                changes[file.folder].add(file.size, file.category, false);
                state.bytesScanned += file.size;
                state.filesScanned += 1;
            }
        }
        std::move(settled.largeFiles.begin(), settled.largeFiles.end(),
                  std::back_inserter(gathered.largeFiles));
    }
    carryUp(changes);
    for (int i = 0; i < categoryCount; ++i) {
        CategoryStats& row = gathered.categories[static_cast<CategoryId>(i)];
        row.totalSize = settled.categoryBytes[i];
        row.fileCount = settled.categoryFiles[i];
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
        Gathered gathered = settle(state, walk.tallies, walk.sightings);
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
