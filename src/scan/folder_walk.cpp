#include "scan/folder_walk.h"

#include "platform/process_time.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr std::uint64_t progressInterval = 100;

// How soon an idle thread sees a stop asked of the walk. Nothing here waits
// through a stop callback: in the Windows toolchain's standard library the
// removal of a callback that another thread is running can wait forever.
constexpr std::chrono::milliseconds stopCheckInterval{20};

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

// What one thread keeps of its own; a cache line to itself, since its
// count moves with every entry.
struct alignas(64) Lane {
    explicit Lane(unsigned number) : number(number) {}

    const unsigned number;
    // Written by its own thread alone, read by whoever measures the pace.
    std::atomic<std::uint64_t> entriesSeen{0};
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
                // the lock, a thread waits only while `pending` is empty,
                // each folder shared wakes one waiting thread (more would
                // find nothing, at a cost in processor time that grows with
                // the threads), the last thread to go idle wakes them all,
                // and a stop is seen within `stopCheckInterval`.
                while (pending.empty() && busy != 0 && !stopAsked()) {
                    changed.wait_for(lock, stopCheckInterval);
                }
                if (pending.empty() || stopAsked()) {
                    return;
                }
                folder = std::move(pending.back());
                pending.pop_back();
                ++busy;
            }
            // Down a chain of single folders, handing each level to another
            // thread would only make the threads wait in turn.
            try {
                while (folder.node != nullptr && !stopAsked()) {
                    folder = takeUp(lane, std::exchange(folder, {}), stop);
                }
            } catch (...) {
                fail(std::current_exception());
            }
            if (folder.node != nullptr) {
                finishedBelow(lane.number, folder.above); // left untaken: the walk is ending
            }
            std::lock_guard lock(mutex);
            if (--busy == 0) {
                changed.notify_all();
            }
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
                for (std::size_t i = 0; i + 1 < found.size() && i < mostThreads; ++i) {
                    changed.notify_one();
                }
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
            if (stopAsked()) {
                return; // the listing sees `ending` before its next entry
            }
            // Counted per thread, so that progress moves on every hundredth
            // entry some thread examines, folders included (a tree of
            // folders alone shows its progress too).
            const std::uint64_t seen = lane.entriesSeen.load(std::memory_order_relaxed);
            lane.entriesSeen.store(seen + 1, std::memory_order_relaxed);
            if (seen % progressInterval == 0) {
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

    // Starts one more thread on the walk, on a lane of its own; false when
    // it cannot be started. Only the thread that started the walk, or the
    // one pacing it, and never both at once.
    bool addThread(std::vector<std::jthread>& helpers) noexcept {
        try {
            Lane& lane = lanes.emplace_back(static_cast<unsigned>(lanes.size()));
            helpers.emplace_back([this, &lane] { work(lane); });
            return true;
        } catch (...) {
            // Whatever kept a thread from starting (no thread, or no memory
            // to start it with), the threads started do its share of the walk.
            return false;
        }
    }

    // Measures the walk stretch by stretch and adds threads as the plan's
    // choice says, until the choice is settled, a thread cannot be started,
    // or the walk is over. Sleeps between stretches. A choice that throws,
    // or a pacer that fails, keeps the threads there are.
    void pace(const ThreadPlan& plan, std::vector<std::jthread>& helpers) noexcept {
        try {
            paceStretches(plan, helpers);
        } catch (...) {
            // Nothing to undo: the threads started go on with the walk.
        }
    }

    void paceStretches(const ThreadPlan& plan, std::vector<std::jthread>& helpers) {
        using Clock = std::chrono::steady_clock;
        ThreadGrowth growth;
        growth.threads = static_cast<unsigned>(helpers.size()) + 1;
        growth.most = plan.most;
        std::uint64_t entriesBefore = entriesSoFar();
        auto processorBefore = processProcessorTime();
        auto before = Clock::now();
        while (!growth.settled && growth.threads < growth.most) {
            {
                std::unique_lock lock(paceMutex);
                if (paceChanged.wait_for(lock, std::max(plan.stretch, std::chrono::milliseconds{1}),
                                         [this] { return walkOver; })) {
                    return;
                }
            }
            const std::uint64_t entries = entriesSoFar();
            const auto processor = processProcessorTime();
            const auto now = Clock::now();
            const double seconds = std::chrono::duration<double>(now - before).count();
            if (seconds <= 0) {
                continue;
            }
            WalkPace measured;
            measured.threads = growth.threads;
            measured.entriesPerSecond = static_cast<double>(entries - entriesBefore) / seconds;
            measured.processorShare = std::chrono::duration<double>(processor - processorBefore).count() /
                                      (seconds * std::max(plan.cores, 1u));
            growth = plan.grow(growth, measured);
            growth.most = std::min(growth.most, plan.most);
            growth.threads = std::min(growth.threads, growth.most);
            while (helpers.size() + 1 < growth.threads) {
                if (!addThread(helpers)) {
                    return;
                }
            }
            growth.threads = static_cast<unsigned>(helpers.size()) + 1;
            entriesBefore = entries;
            processorBefore = processor;
            before = now;
        }
    }

    // Every lane's entries so far. Only where lanes are added.
    std::uint64_t entriesSoFar() const {
        std::uint64_t entries = 0;
        for (const Lane& lane : lanes) {
            entries += lane.entriesSeen.load(std::memory_order_relaxed);
        }
        return entries;
    }

    // Ends the walk early. Any thread; the first failure is the one kept.
    void fail(std::exception_ptr exception) noexcept {
        if (!failed.exchange(true)) {
            failure = std::move(exception);
        }
        ending.request_stop();
        changed.notify_all(); // a thread that misses it sees the stop on its next check
    }

    // Whether the walk is to end: a stop asked by its caller, which is
    // passed on to `ending`, or a failure. Any thread.
    bool stopAsked() noexcept {
        if (asked.stop_requested()) {
            ending.request_stop();
        }
        return ending.stop_requested();
    }

    // Tells the pacer the walk is over. Only the thread that runs the walk.
    void endPacing() {
        {
            std::lock_guard lock(paceMutex);
            walkOver = true;
        }
        paceChanged.notify_all();
    }

    WalkSink& sink;
    const std::string rootPath;
    std::stop_token asked; // the caller's; set before any thread starts
    // Requested when a stop is asked of the walk or a thread fails; every
    // thread's listing watches it. No callback is ever put on it.
    std::stop_source ending;
    std::atomic<bool> failed{false};
    unsigned threadsStarted = 1; // written by the thread that runs the walk, once the others are joined
    std::exception_ptr failure;  // written once, by the thread that set `failed`; read after the joins
    // Each thread's own, never moved: other threads finish the folders in them.
    // Grown only by the thread that started the walk, then by the one pacing it.
    std::deque<Lane> lanes;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<PendingFolder> pending; // guarded by mutex while threads run
    unsigned busy = 0;                  // threads taking up a folder; guarded by mutex
    unsigned mostThreads = 1;           // set before any thread starts
    std::mutex paceMutex;
    std::condition_variable paceChanged;
    bool walkOver = false; // guarded by paceMutex
};

FolderWalk::FolderWalk(WalkSink& sink, std::string rootPath, FolderNode& root)
    : shared(std::make_unique<Shared>(sink, std::move(rootPath))) {
    shared->lanes.emplace_back(0u);
    shared->pending.push_back({&root, {}, nullptr, nullptr});
}

FolderWalk::~FolderWalk() = default;

void FolderWalk::run(unsigned threads, std::stop_token stop) {
    run(fixedThreads(threads), std::move(stop));
}

void FolderWalk::run(const ThreadPlan& plan, std::stop_token stop) {
    Shared& walk = *shared;
    walk.asked = std::move(stop);
    const unsigned most = std::max({plan.most, plan.start, 1u});
    walk.mostThreads = most;
    std::vector<std::jthread> helpers;
    bool allStarted = true;
    try {
        helpers.reserve(most - 1);
    } catch (...) {
        allStarted = false;
    }
    while (allStarted && helpers.size() + 1 < plan.start) {
        allStarted = walk.addThread(helpers);
    }
    std::jthread pacer;
    if (allStarted && !plan.fixed()) {
        try {
            pacer = std::jthread([&walk, &plan, &helpers] { walk.pace(plan, helpers); });
        } catch (...) {
            // Without a pacer the walk keeps the threads it started with.
        }
    }
    walk.work(walk.lanes.front());
    if (pacer.joinable()) {
        walk.endPacing();
        pacer.join(); // before `helpers`, which it grows, is touched here
    }
    walk.threadsStarted = static_cast<unsigned>(helpers.size()) + 1;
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

unsigned FolderWalk::threadsStarted() const {
    return shared->threadsStarted;
}
