#include "scan/scan_worker.h"

#include "platform/directory_walk.h"
#include "platform/program_files.h"
#include "scan/classify_extension.h"
#include "scan/folder_walk.h"
#include "scan/hard_links.h"
#include "scan/largest_files.h"
#include "scan/scan_state.h"
#include "scan/totals.h"
#include "scan/tree_so_far.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Progress is announced at most this often, checked where progress is reported.
constexpr std::chrono::milliseconds newsInterval{33};

// What one thread of the walk gathers, merged with the others' once the walk is over.
struct Tally {
    std::array<std::uint64_t, categoryCount> categoryBytes{};
    std::array<std::uint64_t, categoryCount> categoryAllocated{};
    std::array<std::uint64_t, categoryCount> categoryFiles{};
    LargestFiles largestFiles{SizeKind::Apparent};
    LargestFiles largestOnDisk{SizeKind::OnDisk};
    std::vector<LinkedName> linkedNames;
    std::uint64_t unreadableFolders = 0;
    // Counted since progress was last reported.
    std::uint64_t unreportedFiles = 0;
    std::uint64_t unreportedBytes = 0;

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
    void addFile(FolderNode& folder, std::string_view name, std::uint64_t size, std::uint64_t allocated,
                 CategoryId category) {
        countFile(folder, name, size, allocated, category);
        const auto index = static_cast<std::size_t>(category);
        folder.totalSize = addSaturating(folder.totalSize, size);
        folder.allocatedSize = addSaturating(folder.allocatedSize, allocated);
        folder.fileCount = addSaturating(folder.fileCount, 1);
        folder.categorySize[index] = addSaturating(folder.categorySize[index], size);
        unreportedFiles += 1;
        unreportedBytes = addSaturating(unreportedBytes, size);
    }

    // A file in the categories and the large files only.
    void countFile(const FolderNode& folder, std::string_view name, std::uint64_t size,
                   std::uint64_t allocated, CategoryId category) {
        const auto index = static_cast<std::size_t>(category);
        categoryBytes[index] = addSaturating(categoryBytes[index], size);
        categoryAllocated[index] = addSaturating(categoryAllocated[index], allocated);
        categoryFiles[index] = addSaturating(categoryFiles[index], 1);
        const auto path = [&] { return pathOfFile(folder, name); };
        largestFiles.offer(size, allocated, category, path);
        largestOnDisk.offer(size, allocated, category, path);
    }

    // The category rows as this lane has counted them so far, added to `rows`.
    void addCategoriesTo(std::map<CategoryId, CategoryStats>& rows) const {
        for (int i = 0; i < categoryCount; ++i) {
            CategoryStats& row = rows[static_cast<CategoryId>(i)];
            row.totalSize = addSaturating(row.totalSize, categoryBytes[i]);
            row.allocatedSize = addSaturating(row.allocatedSize, categoryAllocated[i]);
            row.fileCount = addSaturating(row.fileCount, categoryFiles[i]);
        }
    }

    void takeBack(const FileName& file) {
        const auto index = static_cast<std::size_t>(file.category);
        categoryBytes[index] = takeBackSaturating(categoryBytes[index], file.size);
        categoryAllocated[index] = takeBackSaturating(categoryAllocated[index], file.allocated);
        categoryFiles[index] = takeBackSaturating(categoryFiles[index], 1);
    }

  private:
    const FolderNode* statusFolder = nullptr;
    std::string statusFolderPath;
};

struct Gathered {
    std::map<CategoryId, CategoryStats> categories = emptyCategoryRows();
    std::vector<LargeFileEntry> largeFiles;
    std::vector<LargeFileEntry> largeFilesOnDisk;
    std::uint64_t unreadableFolders = 0;
};

// A copy of the tree takes a thread off the walk for as long as it lasts,
// and the others for its first, short step; spaced at least this many times
// that long apart, copies cost the walk no more than a small share of its
// time, however large the tree.
constexpr int copySpacing = 25;

// Builds the scanned tree, its totals, the category rows and the large files
// from what a FolderWalk finds, and reports the walk's progress into the
// scan's state. Each lane's tally is its own thread's alone during the walk.
// Each event holds its lane's lock, so that whoever holds every lane's lock
// finds the tree and the tallies at rest, between events: that is how a
// running scan's results are copied, from inside the walk.
class TreeBuilder final : public WalkSink {
  public:
    TreeBuilder(ScanState& state, std::shared_ptr<FolderNode> root, unsigned lanes, FileRecords files,
                std::chrono::milliseconds liveEvery)
        : state(state), root(std::move(root)), keepFiles(files == FileRecords::Kept), liveEvery(liveEvery),
          tallies(std::max(lanes, 1u)), laneLocks(tallies.size()) {
        this->root->walking = true;
        nextCopy = std::chrono::steady_clock::now() + liveEvery;
    }

    void folderListed(unsigned lane, FolderNode& folder, FolderReading reading) override {
        const std::lock_guard hold(laneLocks[lane]);
        folder.unreadable = reading == FolderReading::InPart;
        tallies[lane].unreadableFolders += folder.unreadable ? 1 : 0;
        if (reading == FolderReading::OtherMount) {
            folder.kind = FolderKind::OtherFileSystem;
        }
        // Grown as the listing came: room for more is of no use now, and a
        // copy of the tree taken later shares the files as they stand.
        folder.children.shrink_to_fit();
        folder.files.shrink();
    }

    void progressDue(unsigned lane, FolderNode& folder, std::string_view name) override {
        {
            const std::lock_guard hold(laneLocks[lane]);
            Tally& tally = tallies[lane];
            state.addProgress(std::exchange(tally.unreportedFiles, 0),
                              std::exchange(tally.unreportedBytes, 0), tally.statusPathOf(folder, name));
        }
        publishSoFarWhenDue();
        announceNewsNowAndThen();
    }

    FolderNode& folderFound(unsigned lane, FolderNode& folder, std::string_view name,
                            FolderKind kind) override {
        const std::lock_guard hold(laneLocks[lane]);
        auto child = std::make_shared<FolderNode>();
        child->name = name;
        child->kind = kind;
        child->walking = kind == FolderKind::Folder; // until the walk finishes it
        child->parent = &folder;
        folder.children.push_back(child);
        return *child;
    }

    void fileFound(unsigned lane, FolderNode& folder, const FoundFile& file) override {
        const std::lock_guard hold(laneLocks[lane]);
        const FolderEntry& entry = file.entry;
        const CategoryId category = classifyFile(entry.name, entry.executable, programs);
        Tally& tally = tallies[lane];
        // Made only for a file that may have other names.
        const auto name = [&] {
            return FileName{entry.identity,     &folder,  entry.size,      entry.allocated, file.position,
                            file.foldersBefore, category, placeFor(folder)};
        };
        if (entry.linked || (entry.mayHaveOtherNames && !hardLinks.claim(name()))) {
            tally.linkedNames.push_back({name(), entry.name});
            return;
        }
        tally.addFile(folder, entry.name, entry.size, entry.allocated, category);
        keepRecord(folder, entry.name, entry.size, entry.allocated, category);
    }

    // Waiting for a lock cannot fail here: the locks are the process's own,
    // each taken by one thread at a time and never twice by the same.
    void folderFinished(unsigned lane, FolderNode& folder) noexcept override {
        const std::lock_guard hold(laneLocks[lane]);
        for (const auto& child : folder.children) {
            addTotals(folder, *child);
        }
        folder.walking = false;
    }

    // After the walk: the threads' tallies as one sequential walk would have
    // gathered them, files with several names counted once.
    Gathered gather() {
        Gathered gathered;
        Tally all;
        std::vector<LinkedName> linked;
        for (Tally& tally : tallies) {
            for (int i = 0; i < categoryCount; ++i) {
                all.categoryBytes[i] = addSaturating(all.categoryBytes[i], tally.categoryBytes[i]);
                all.categoryAllocated[i] =
                    addSaturating(all.categoryAllocated[i], tally.categoryAllocated[i]);
                all.categoryFiles[i] = addSaturating(all.categoryFiles[i], tally.categoryFiles[i]);
            }
            gathered.unreadableFolders += tally.unreadableFolders;
            all.largestFiles.takeFrom(tally.largestFiles);
            all.largestOnDisk.takeFrom(tally.largestOnDisk);
            std::move(tally.linkedNames.begin(), tally.linkedNames.end(), std::back_inserter(linked));
        }
        std::unordered_map<FolderNode*, std::vector<std::uint32_t>> takenBack;
        std::unordered_set<FolderNode*> added;
        countHardLinks(std::move(linked), hardLinks, [&](const LinkedName& file, LinkedCount count) {
            if (count == LinkedCount::TakenBack) {
                all.takeBack(file);
                takenBack[file.folder].push_back(file.place);
                return;
            }
            all.countFile(*file.folder, file.name, file.size, file.allocated, file.category);
            if (file.name.empty()) {
                // A name counted at once, taken back above and counted here
                // after all: its record stays where it is.
                auto& places = takenBack[file.folder];
                places.erase(std::find(places.begin(), places.end(), file.place));
            } else {
                keepRecord(*file.folder, file.name, file.size, file.allocated, file.category);
                added.insert(file.folder);
            }
        });
        // The records added just now went after every one the walk kept, so
        // the places taken back still name the records they named then.
        for (auto& [folder, places] : takenBack) {
            folder->files.removeAt(std::move(places));
            folder->files.shrink();
        }
        for (FolderNode* folder : added) {
            folder->files.shrink();
        }
        for (int i = 0; i < categoryCount; ++i) {
            CategoryStats& row = gathered.categories[static_cast<CategoryId>(i)];
            row.totalSize = all.categoryBytes[i];
            row.allocatedSize = all.categoryAllocated[i];
            row.fileCount = all.categoryFiles[i];
        }
        gathered.largeFiles = std::move(all.largestFiles).sorted();
        gathered.largeFilesOnDisk = std::move(all.largestOnDisk).sorted();
        return gathered;
    }

  private:
    // On a lane between events: once the time has come, and no other lane
    // is at it, copies the tree and the category rows as they stand and
    // publishes them. The other lanes wait only while the folders still
    // being walked are copied. A copy there is no memory for is left out;
    // the walk goes on.
    void publishSoFarWhenDue() {
        if (liveEvery.count() == 0) {
            return;
        }
        const auto started = std::chrono::steady_clock::now();
        if (started < nextCopy.load() || copying.exchange(true)) {
            return;
        }
        const FileRecords files = keepFiles ? FileRecords::Kept : FileRecords::Dropped;
        std::shared_ptr<FolderNode> tree;
        std::map<CategoryId, CategoryStats> categories = emptyCategoryRows();
        std::uint64_t unreadableFolders = 0;
        try {
            PartialCopy copy;
            {
                // Taken in the one order every lane's lock is taken in
                // together, so no two threads wait for each other.
                std::vector<std::unique_lock<std::mutex>> held;
                held.reserve(laneLocks.size());
                for (std::mutex& laneLock : laneLocks) {
                    held.emplace_back(laneLock);
                }
                copy = copyWalkingFolders(*root, shown ? shown->root.get() : nullptr, files);
                for (const Tally& tally : tallies) {
                    tally.addCategoriesTo(categories);
                    unreadableFolders += tally.unreadableFolders;
                }
            }
            tree = copyFinishedFolders(std::move(copy));
        } catch (const std::bad_alloc&) {
            tree.reset();
        }
        const auto took = std::chrono::steady_clock::now() - started;
        nextCopy = started + std::max<std::chrono::steady_clock::duration>(liveEvery, copySpacing * took);
        if (tree) {
            shown = state.publishSoFar(std::move(categories), std::move(tree), unreadableFolders, root);
        }
        copying = false;
    }

    // Where a record of a file of `folder` would go if it were kept now.
    static std::uint32_t placeFor(const FolderNode& folder) {
        return static_cast<std::uint32_t>(folder.files.count());
    }

    // A folder's files are listed by one thread, and counted again only
    // after the walk, so its records are never added to from two at once.
    void keepRecord(FolderNode& folder, std::string_view name, std::uint64_t size, std::uint64_t allocated,
                    CategoryId category) {
        if (!keepFiles) {
            return;
        }
        folder.files.add(name, size, allocated, category);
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
    const std::shared_ptr<FolderNode> root;
    const bool keepFiles;
    const std::chrono::milliseconds liveEvery; // zero: no copies while the walk runs
    const ProgramFileRules programs = programFileRules();
    std::vector<Tally> tallies;        // one per lane
    std::vector<std::mutex> laneLocks; // one per lane
    std::atomic<bool> copying{false};
    std::atomic<std::chrono::steady_clock::time_point> nextCopy;
    // The copy published last, for the next to share what had finished by
    // then; taken and replaced by one lane at a time, the one copying.
    std::shared_ptr<const ScanResults> shown;
    HardLinks hardLinks;
    std::atomic<std::chrono::steady_clock::rep> lastNews{0};
};

std::string_view failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return scanOutOfMemoryText;
    } catch (...) {
        return scanCutShortText;
    }
}

} // namespace

void runScan(std::stop_token stop, ScanState& state, const std::string& rootPath, const ThreadPlan& plan,
             FileRecords files, std::chrono::milliseconds liveEvery) noexcept {
    std::exception_ptr failure;
    // Taken as the walk ends: a stop asked later finds the results already whole.
    bool stopped = false;
    try {
        auto root = std::make_shared<FolderNode>();
        root->name = rootPath;
        allowManyOpenFolders();
        TreeBuilder builder(state, root, std::max(plan.most, plan.start), files, liveEvery);
        FolderWalk walk(builder, rootPath, *root);
        walk.run(plan, stop);
        stopped = stop.stop_requested();
        failure = walk.failure();
        if (stopped || failure) {
            clearWalkingMarks(*root);
        }
        Gathered gathered = builder.gather();
        state.setScannedCounts(root->fileCount, root->totalSize);
        state.publish(std::move(gathered.categories), std::move(gathered.largeFiles), std::move(root),
                      gathered.unreadableFolders, stopped, std::move(gathered.largeFilesOnDisk));
    } catch (...) {
        failure = failure ? failure : std::current_exception();
    }
    const std::string_view finalText = failure   ? failureText(failure)
                                       : stopped ? scanStoppedText
                                                 : scanCompleteText;
    try {
        state.setStatusText(finalText);
    } catch (...) {
        // The status keeps the last path shown; `scanning` still ends below.
    }
    state.scanning = false;
    state.announceNews();
}
