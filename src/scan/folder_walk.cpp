#include "scan/folder_walk.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr std::uint64_t progressInterval = 100;

// A folder taken up whose subfolders are not all finished yet. The thread
// that finishes the last of them finishes the folder and goes on up, so a
// folder is finished the moment everything below it is, and a stopped walk
// finishes only what was still waiting.
struct Unfinished {
    FolderNode* folder;
    Unfinished* above; // none for the root
    std::atomic<std::size_t> waiting;
};

// A folder waiting to be taken up, with the open folder that listed it (the
// parent stays open only while some of its folders still wait) and the
// parent's count of what it waits for.
struct PendingFolder {
    FolderNode* node = nullptr;
    std::string name;
    std::shared_ptr<const OpenFolder> parent; // none for the root
    Unfinished* above = nullptr;              // none for the root
};

// What one thread keeps of its own.
struct Lane {
    unsigned number;
    std::uint64_t entriesSeen = 0;
    // The folders this thread took up that had subfolders; they stay in
    // place until the walk is over, since other threads finish them.
    std::deque<Unfinished> unfinished;
};

} // namespace

// A thread goes on with the first subfolder it found; the others wait on one
// shared stack, so no thread idles while any wait, and the most recently
// found go first, which keeps few folders open.
struct FolderWalk::Shared {
    Shared(WalkSink& sink, std::string rootPath) : sink(sink), rootPath(std::move(rootPath)) {}

    void work(Lane& lane) noexcept {
        try {
            takeUpFolders(lane);
        } catch (...) {
            fail(std::current_exception());
        }
    }

    void takeUpFolders(Lane& lane) {
        const std::stop_token stop = ending.get_token();
        for (;;) {
            PendingFolder folder;
            {
                std::unique_lock lock(mutex);
                // Nothing is missed: `pending` and `busy` change only under
                // the lock, each change that may end the wait is followed by
                // notify_all, and the wait itself watches `stop`.
                if (!changed.wait(lock, stop, [this] { return !pending.empty() || busy == 0; }) ||
                    pending.empty() || stop.stop_requested()) {
                    return;
                }
                folder = std::move(pending.back());
                pending.pop_back();
                ++busy;
            }
            // Down a chain of single folders, handing each level to another
            // thread would only make the threads wait in turn.
            try {
                while (folder.node != nullptr && !stop.stop_requested()) {
                    folder = takeUp(lane, std::exchange(folder, {}), stop);
                }
            } catch (...) {
                fail(std::current_exception());
            }
            if (folder.node != nullptr) {
                finishedBelow(lane.number, folder.above); // left untaken: the walk is ending
            }
            std::lock_guard lock(mutex);
            --busy;
            changed.notify_all();
        }
    }

    // Lists one folder; returns the first subfolder it found, for this
    // thread to take up next, and shares the others. The folder is finished,
    // or waits for its subfolders, whatever is thrown meanwhile.
    PendingFolder takeUp(Lane& lane, PendingFolder pendingFolder, const std::stop_token& stop) {
        std::vector<PendingFolder> found;
        Unfinished* unfinished = nullptr;
        try {
            found = list(lane, pendingFolder, stop);
            if (!found.empty()) {
                unfinished =
                    &lane.unfinished.emplace_back(pendingFolder.node, pendingFolder.above, found.size());
            }
        } catch (...) {
            finish(lane.number, *pendingFolder.node, pendingFolder.above); // its subfolders stay empty
            throw;
        }
        if (found.empty()) {
            finish(lane.number, *pendingFolder.node, pendingFolder.above);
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
            } catch (...) {
                for (std::size_t i = 0; i < found.size(); ++i) {
                    finishedBelow(lane.number, unfinished);
                }
                throw;
            }
        }
        return std::move(found.front());
    }

    // Opens and lists the folder and tells the sink what it holds as the
    // listing comes; returns the subfolders to take up in turn.
    std::vector<PendingFolder> list(Lane& lane, PendingFolder& pendingFolder, const std::stop_token& stop) {
        FolderNode& node = *pendingFolder.node;
        auto folder = std::make_shared<OpenFolder>(pendingFolder.parent
                                                       ? pendingFolder.parent->openChild(pendingFolder.name)
                                                       : OpenFolder::openRoot(rootPath));
        pendingFolder.parent.reset();
        std::vector<PendingFolder> found;
        if (!folder->isOpen()) {
            sink.folderListed(lane.number, node,
                              folder->onOtherMount() ? FolderReading::OtherMount
                              : folder->unreadable() ? FolderReading::InPart
                                                     : FolderReading::Whole);
            return found;
        }
        std::uint32_t position = 0;
        std::uint32_t foldersBefore = 0;
        const auto take = [&](FolderEntry& entry) {
            // Counted per thread, so that progress moves on every hundredth
            // entry some thread examines, folders included (a tree of
            // folders alone shows its progress too).
            if (lane.entriesSeen++ % progressInterval == 0) {
                sink.progressDue(lane.number, node, entry.name);
            }
            if (entry.kind == EntryKind::Folder) {
                const FolderKind kind = entry.enter        ? FolderKind::Folder
                                        : entry.otherMount ? FolderKind::OtherFileSystem
                                                           : FolderKind::Link;
                FolderNode& child = sink.folderFound(lane.number, node, entry.name, kind);
                ++foldersBefore;
                if (entry.enter) {
                    found.push_back({&child, std::move(entry.name), folder, nullptr});
                }
            } else if (entry.kind == EntryKind::File) {
                sink.fileFound(lane.number, node, {entry, position, foldersBefore});
            }
            ++position;
        };
        const bool complete = folder->list(take, stop);
        sink.folderListed(lane.number, node, complete ? FolderReading::Whole : FolderReading::InPart);
        return found;
    }

    void finish(unsigned lane, FolderNode& folder, Unfinished* above) noexcept {
        sink.folderFinished(lane, folder);
        finishedBelow(lane, above);
    }

    // A subfolder of `above` is finished. Any thread.
    void finishedBelow(unsigned lane, Unfinished* above) noexcept {
        while (above != nullptr && above->waiting.fetch_sub(1) == 1) {
            sink.folderFinished(lane, *above->folder);
            above = above->above;
        }
    }

    // Ends the walk early. Any thread; the first failure is the one kept.
    void fail(std::exception_ptr exception) noexcept {
        if (!failed.exchange(true)) {
            failure = std::move(exception);
        }
        ending.request_stop();
    }

    WalkSink& sink;
    const std::string rootPath;
    // Requested when a stop is asked of the walk or a thread fails; every
    // thread's wait and listing watches it.
    std::stop_source ending;
    std::atomic<bool> failed{false};
    std::exception_ptr failure; // written once, by the thread that set `failed`; read after the joins
    // Each thread's own, never moved: other threads finish the folders in them.
    std::deque<Lane> lanes;
    std::mutex mutex;
    std::condition_variable_any changed;
    std::vector<PendingFolder> pending; // guarded by mutex while threads run
    unsigned busy = 0;                  // threads taking up a folder; guarded by mutex
};

FolderWalk::FolderWalk(WalkSink& sink, std::string rootPath, FolderNode& root)
    : shared(std::make_unique<Shared>(sink, std::move(rootPath))) {
    shared->lanes.push_back({0, 0, {}});
    shared->pending.push_back({&root, {}, nullptr, nullptr});
}

FolderWalk::~FolderWalk() = default;

void FolderWalk::run(unsigned threads, std::stop_token stop) {
    Shared& walk = *shared;
    const std::stop_callback forwardStop(stop, [&walk] { walk.ending.request_stop(); });
    // Declared after the callback, so that the threads are joined before it goes.
    std::vector<std::jthread> helpers;
    try {
        helpers.reserve(threads > 1 ? threads - 1 : 0);
        while (walk.lanes.size() < threads) {
            Lane& lane = walk.lanes.emplace_back(Lane{static_cast<unsigned>(walk.lanes.size()), 0, {}});
            helpers.emplace_back([&walk, &lane] { walk.work(lane); });
        }
    } catch (...) {
        // Whatever kept a thread from starting (no thread, or no memory to
        // start it with), the threads started do its share of the walk.
    }
    walk.work(walk.lanes.front());
    helpers.clear();
    // A walk that ended early leaves folders untaken: they stand empty.
    for (const PendingFolder& folder : walk.pending) {
        walk.finishedBelow(0, folder.above); // every other lane's thread is joined
    }
    walk.pending.clear();
}

std::exception_ptr FolderWalk::failure() const {
    return shared->failure;
}
