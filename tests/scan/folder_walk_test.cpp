// The walk alone, against a sink that records its events: the order its
// header promises, on one thread and on several, and a walk that a sink's
// exception ends on any thread. Built and run on Linux and, under Wine, on
// Windows; the races are for ThreadSanitizer.
#include "fixture_tree.h"
#include "scan/folder_walk.h"
#include "scan/scan_records.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <sstream>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

namespace {

// What the sink saw of one folder.
struct Seen {
    bool takenUp = false; // by its first event, an entry's or folderListed
    int listed = 0;
    int finished = 0;
    int lane = -1;        // of its listing, and of every entry in it
    int foldersFound = 0; // folderFound events so far
    bool entered = false; // as folderFound said
    std::vector<FolderNode*> children;
};

// Records every event under one lock and checks each against the contract
// as it comes; `faults` gathers what broke it.
class RecordingSink : public WalkSink {
  public:
    explicit RecordingSink(unsigned lanes) : lanes(lanes) {}

    FolderNode& makeRoot() {
        FolderNode& root = nodes.emplace_back();
        seen[&root].entered = true;
        return root;
    }

    // Recorded before it may throw: the folder is taken up either way.
    void folderListed(unsigned lane, FolderNode& folder, FolderReading) override {
        {
            std::lock_guard lock(mutex);
            expectInListing(lane, folder);
            Seen& s = seen[&folder];
            expect(s.listed++ == 0, "listed twice");
        }
        maybeThrow();
    }

    void progressDue(unsigned lane, FolderNode& folder, std::string_view) override {
        {
            std::lock_guard lock(mutex);
            expectInListing(lane, folder);
            ++progressCalls;
        }
        maybeThrow();
    }

    FolderNode& folderFound(unsigned lane, FolderNode& folder, std::string_view name,
                            FolderKind kind) override {
        {
            std::lock_guard lock(mutex);
            expectInListing(lane, folder);
        }
        maybeThrow();
        std::lock_guard lock(mutex);
        Seen& s = seen[&folder];
        ++s.foldersFound;
        FolderNode& child = nodes.emplace_back();
        child.name = name;
        child.parent = &folder;
        seen[&child].entered = kind == FolderKind::Folder;
        s.children.push_back(&child);
        return child;
    }

    void fileFound(unsigned lane, FolderNode& folder, const FoundFile& file) override {
        {
            std::lock_guard lock(mutex);
            expectInListing(lane, folder);
            expect(file.entry.kind == EntryKind::File, "a file event for another kind");
            expect(static_cast<int>(file.foldersBefore) == seen[&folder].foldersFound, "foldersBefore");
        }
        maybeThrow();
        std::lock_guard lock(mutex);
        ++files;
        if (stopAtFile != 0 && files == stopAtFile) {
            stopSource.request_stop();
        }
    }

    void folderFinished(unsigned lane, FolderNode& folder) noexcept override {
        std::lock_guard lock(mutex);
        expect(lane < lanes, "lane out of range");
        Seen& s = seen[&folder];
        expect(s.finished++ == 0, "finished twice");
        for (FolderNode* child : s.children) {
            const Seen& c = seen[child];
            expect(!c.takenUp || c.finished == 1, "finished before a subfolder it took up");
        }
    }

    // After the walk: every folder taken up came to its end, and only those.
    void expectEveryTakenUpFolderFinished() {
        for (const auto& [folder, s] : seen) {
            expect(static_cast<int>(s.takenUp) == s.finished, "taken up " + std::to_string(s.takenUp) +
                                                                  ", finished " + std::to_string(s.finished) +
                                                                  ": " + folder->name);
        }
    }

    int listedFolders() const {
        int listed = 0;
        for (const auto& [folder, s] : seen) {
            listed += s.listed;
        }
        return listed;
    }

    int takenUpFolders() const {
        int takenUp = 0;
        for (const auto& [folder, s] : seen) {
            takenUp += s.takenUp ? 1 : 0;
        }
        return takenUp;
    }

    // Asks `stop` for a stop from inside the walk, on its `n`th file.
    void stopAtFileNumber(int n, std::stop_source stop) {
        stopAtFile = n;
        stopSource = std::move(stop);
    }

    // Throws `thrower()` at the `n`th event that may throw, counted over every thread.
    void throwAt(int n, std::function<void()> thrower) {
        throwCountdown = n;
        throwNow = std::move(thrower);
    }

    // Runs `action` at the `n`th event that may throw, on the thread making it.
    void pauseAt(int n, std::function<void()> action) { throwAt(n, std::move(action)); }

    std::string faults() const { return log.str(); }
    int files = 0;
    int progressCalls = 0;

  private:
    void maybeThrow() {
        if (throwNow && --throwCountdown == 0) {
            throwNow();
        }
    }

    // Every event of a listing: the first takes the folder up on its lane.
    void expectInListing(unsigned lane, FolderNode& folder) {
        Seen& s = seen[&folder];
        expect(lane < lanes, "lane out of range");
        if (!s.takenUp) {
            expect(s.entered, "a folder listed that was not to be entered");
            s.takenUp = true;
            s.lane = static_cast<int>(lane);
        }
        expect(s.listed == 0 && s.finished == 0, "an event after its folder's listing");
        expect(s.lane == static_cast<int>(lane), "an entry on another lane than its listing");
    }

    void expect(bool holds, const std::string& what) {
        if (!holds) {
            log << what << "\n";
        }
    }

    const unsigned lanes;
    std::mutex mutex;
    std::deque<FolderNode> nodes;
    std::map<const FolderNode*, Seen> seen;
    std::ostringstream log;
    std::atomic<int> throwCountdown{0};
    std::function<void()> throwNow;
    int stopAtFile = 0;
    std::stop_source stopSource{std::nostopstate};
};

// Six folders of three subfolders each, with files on every level, a link to
// a folder on platforms that allow one, and enough entries for progress to
// fall due on several threads.
void makeTree(FixtureTree& tree) {
    for (int top = 0; top < 6; ++top) {
        std::string folder = "t";
        folder += std::to_string(top);
        for (int file = 0; file < 40; ++file) {
            tree.file(folder + "/f" + std::to_string(file), static_cast<std::uint64_t>(file));
        }
        for (int sub = 0; sub < 3; ++sub) {
            tree.file(folder + "/s" + std::to_string(sub) + "/inner", 7);
        }
    }
    tree.file("top", 3);
}

constexpr int foldersInTree = 1 + 6 + 6 * 3;
constexpr int filesInTree = 6 * 40 + 6 * 3 + 1;

TEST(FolderWalkTest, EventsComeInTheOrderTheContractSaysOnOneThreadAndOnSeveral) {
    FixtureTree tree;
    makeTree(tree);
    for (const unsigned threads : {1u, 2u, 4u}) {
        RecordingSink sink(threads);
        FolderWalk walk(sink, tree.path(), sink.makeRoot());
        walk.run(threads, {});

        sink.expectEveryTakenUpFolderFinished();
        EXPECT_EQ(sink.faults(), "") << threads;
        EXPECT_EQ(sink.listedFolders(), foldersInTree) << threads;
        EXPECT_EQ(sink.files, filesInTree) << threads;
        EXPECT_GE(sink.progressCalls, 3) << threads;
        EXPECT_EQ(walk.failure(), nullptr) << threads;
    }
}

// Threads added while the walk runs take their share of it on lanes of
// their own, below the most the plan allows, and the walk still meets every
// folder and file once. The walk's first event waits until the pacer has
// added threads, so they join a walk under way; a choice that throws keeps
// the threads there are.
TEST(FolderWalkRaceTest, ThreadsAddedWhileTheWalkRunsKeepEveryEventInOrder) {
    FixtureTree tree;
    makeTree(tree);
    struct Choice {
        const char* what;
        unsigned start;
        unsigned most;
        bool throws;
        int choicesMade; // two threads more each time, till the most or the first throw
        unsigned threadsStarted;
    };
    for (const Choice& choice :
         {Choice{"from one to eight", 1, 8, false, 4, 8}, Choice{"from two to five", 2, 5, false, 2, 5},
          Choice{"a choice that throws", 2, 8, true, 1, 2}}) {
        SCOPED_TRACE(choice.what);
        std::mutex mutex;
        std::condition_variable grew;
        int choices = 0;
        ThreadPlan plan;
        plan.start = choice.start;
        plan.most = choice.most;
        plan.stretch = std::chrono::milliseconds{1};
        plan.grow = [&](const ThreadGrowth& now, const WalkPace& pace) {
            EXPECT_EQ(pace.threads, now.threads);
            EXPECT_GE(pace.entriesPerSecond, 0);
            {
                std::lock_guard lock(mutex);
                ++choices;
            }
            grew.notify_all();
            if (choice.throws) {
                throw std::runtime_error("choice");
            }
            ThreadGrowth next = now;
            next.threads = now.threads + 2; // past the most, on purpose
            return next;
        };
        RecordingSink sink(choice.most);
        sink.pauseAt(1, [&] {
            std::unique_lock lock(mutex);
            grew.wait(lock, [&] { return choices >= choice.choicesMade; });
        });
        FolderWalk walk(sink, tree.path(), sink.makeRoot());
        walk.run(plan, {});

        sink.expectEveryTakenUpFolderFinished();
        EXPECT_EQ(sink.faults(), "");
        EXPECT_EQ(sink.listedFolders(), foldersInTree);
        EXPECT_EQ(sink.files, filesInTree);
        EXPECT_EQ(walk.failure(), nullptr);
        EXPECT_EQ(choices, choice.choicesMade);
        EXPECT_EQ(walk.threadsStarted(), choice.threadsStarted);
    }
}

TEST(FolderWalkTest, AStopAskedBeforeTheWalkTakesUpNothing) {
    FixtureTree tree;
    makeTree(tree);
    std::stop_source stop;
    stop.request_stop();
    RecordingSink sink(2);
    FolderWalk walk(sink, tree.path(), sink.makeRoot());
    walk.run(2, stop.get_token());

    EXPECT_EQ(sink.listedFolders(), 0);
    EXPECT_EQ(sink.files, 0);
    EXPECT_EQ(walk.failure(), nullptr);
}

// A large folder is told to the sink as its listing comes, batch by batch,
// so a stop asked in the middle of it keeps exactly what was told, and the
// folder still comes to its end.
TEST(FolderWalkTest, AStopInsideALargeFolderKeepsEveryFileToldBeforeIt) {
    FixtureTree tree;
    constexpr int filesInFolder = 3000; // several of the listing's batches
    for (int file = 0; file < filesInFolder; ++file) {
        tree.file("big/file-with-a-longer-name-" + std::to_string(file), 1);
    }
    for (const unsigned threads : {1u, 2u}) {
        for (const int stopAt : {1, 1500, filesInFolder - 1}) {
            SCOPED_TRACE(testing::Message() << "stop at file " << stopAt << " on " << threads << " threads");
            RecordingSink sink(threads);
            std::stop_source stop;
            sink.stopAtFileNumber(stopAt, stop);
            FolderWalk walk(sink, tree.path(), sink.makeRoot());
            walk.run(threads, stop.get_token());

            sink.expectEveryTakenUpFolderFinished();
            EXPECT_EQ(sink.faults(), "");
            EXPECT_EQ(sink.files, stopAt);
            EXPECT_EQ(sink.listedFolders(), 2); // the root and the large folder, cut short
            EXPECT_EQ(walk.failure(), nullptr);
        }
    }
}

template <typename Exception> bool holds(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Exception&) {
        return true;
    } catch (...) {
        return false;
    }
}

// A sink may throw anything from any thread, at any moment of the walk: the
// walk still joins every thread it started, brings every folder it took up
// to its end, and hands the first exception back. Escaping a thread, any of
// these would end the program.
TEST(FolderWalkFailureRaceTest, AThrowOnAnyThreadEndsTheWalkWithEveryTakenUpFolderFinished) {
    FixtureTree tree;
    makeTree(tree);
    struct Thrown {
        const char* what;
        std::function<void()> thrower;
        bool (*isIt)(const std::exception_ptr&);
    };
    const std::vector<Thrown> kinds = {
        {"bad_alloc", [] { throw std::bad_alloc(); }, &holds<std::bad_alloc>},
        {"length_error", [] { throw std::length_error("vector"); }, &holds<std::length_error>},
        {"runtime_error", [] { throw std::runtime_error("sink"); }, &holds<std::runtime_error>},
    };
    for (const Thrown& kind : kinds) {
        for (const unsigned threads : {1u, 4u}) {
            // The root's listing, its first entries, and deep inside the walk.
            for (const int at : {1, 2, 60, 200}) {
                SCOPED_TRACE(testing::Message()
                             << kind.what << " at event " << at << " on " << threads << " threads");
                RecordingSink sink(threads);
                sink.throwAt(at, kind.thrower);
                FolderWalk walk(sink, tree.path(), sink.makeRoot());
                walk.run(threads, {});

                sink.expectEveryTakenUpFolderFinished();
                EXPECT_EQ(sink.faults(), "");
                ASSERT_NE(walk.failure(), nullptr);
                EXPECT_TRUE(kind.isIt(walk.failure()));
                EXPECT_GE(sink.takenUpFolders(), 1);
                // On one thread nothing walks on after the throw. On several,
                // the others stop at their next entry once the failure is
                // known, but until the throwing thread has unwound to where
                // it tells the walk (longer when it is preempted on a busy
                // machine) they may walk the whole of this small tree.
                if (threads == 1) {
                    EXPECT_LT(sink.files, filesInTree);
                }
            }
        }
    }
}

} // namespace
