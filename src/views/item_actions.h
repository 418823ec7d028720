#pragma once

#include "platform/item_removal.h"
#include "platform/junk_files.h"
#include "scan/scan_state.h"
#include "scan/tree_edit.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// What the user can do from a disk view to an item it shows: move it to the
// trash, delete it for good, or scan a folder again. The removal runs on a
// worker of its own, the views follow its outcome at once without a rescan,
// and a folder is scanned again (on a scan of its own) when what is left of
// it cannot be known otherwise. Everything but the worker and the handover is
// the UI thread's.

// An item as a view shows it, enough to act on it and to tell the user what
// it is.
struct ShownEntry {
    TreePlace place;
    std::string path;
    ItemType type = ItemType::File;
    std::uint64_t size = 0;  // by the figure the view shows
    std::uint64_t files = 0; // what a folder holds
};

// The shown entry as a folder's row or tile gives it; `files` the folder's own
// file record `file`, or the folder itself.
ShownEntry entryOf(const FolderNode& folder, SizeKind sizes);
ShownEntry entryOf(const FolderNode& folder, const FileRecord& file, SizeKind sizes);
// A large file by its path, when `root` holds it.
std::optional<ShownEntry> entryOfFile(const FolderNode& root, const LargeFileEntry& file, SizeKind sizes);

// The deepest folder of the tree at `path` or above it; null when `path`
// lies outside the tree.
const FolderNode* deepestFolderAt(const FolderNode& root, const std::string& path);

enum class Removal { ToTrash, Permanently };

// A removal the user is asked to confirm, or has.
struct RemovalRequest {
    Removal removal = Removal::ToTrash;
    ShownEntry entry;
    ShownItem item;   // as it was when the confirmation opened
    TrashPlace trash; // where a move to the trash would put it
};

// What the worker hands back, guarded by `mutex`.
struct RemovalHandover {
    std::mutex mutex;
    std::optional<RemovalOutcome> outcome;
    std::atomic<std::uint64_t> entriesRemoved{0};
};

// What the item's menu may offer: why neither removal may touch it (a
// sentence; empty when they may), and where a move to the trash would put it.
struct MenuFacts {
    std::string path;
    std::string refused;
    TrashPlace trash;
};

// How a removal ended, for the user to read until dismissed.
struct RemovalReport {
    std::string title;
    std::string text;
    std::vector<RemovalProblem> problems;
};

struct ItemActions {
    // The confirmation open, if any.
    std::optional<RemovalRequest> confirming;
    // The removal running, from its start until its end is collected.
    std::optional<RemovalRequest> running;
    std::shared_ptr<RemovalHandover> handover;
    std::optional<RemovalReport> report;
    // What the menu open says of its item: looked up when it opens, not
    // every frame it is drawn.
    std::optional<MenuFacts> menuFacts;
    // The folder being scanned again, and its scan, which publishes only at
    // its end.
    std::optional<ShownEntry> rescanning;
    ScanState branchScan;
    // Where the trash is and which folders may never be removed; tests
    // point them at folders of their own.
    EnvironmentLookup environment = [](const char* name) -> const char* { return std::getenv(name); };
    std::function<ProtectedPlaces()> findProtectedPlaces = [] {
        return protectedPlaces([](const char* name) -> const char* { return std::getenv(name); });
    };
    // Called on the worker's thread when it has news. Set before any work starts.
    std::function<void()> hasNews;
    // Declared last, so it is asked to stop and joined before the rest goes.
    std::jthread worker;
};

// Looks at the item now and opens the confirmation of `removal`; when the
// item is no longer what was shown, a report says so instead.
void askToRemove(ItemActions& actions, const ShownEntry& entry, Removal removal);

// What a menu offers for the item as it is now.
MenuFacts lookForMenu(const ItemActions& actions, const ShownEntry& entry);

// Starts the confirmed removal on the worker.
void confirmRemoval(ItemActions& actions);
// Asks a permanent deletion to stop between two entries.
void stopRemoval(ItemActions& actions);

// Scans the folder at `entry` again and puts it in place of its branch once done.
void rescanFolder(ItemActions& actions, const ShownEntry& entry);

// Takes in what the worker and the branch scan have finished: the published
// results lose what was removed or take the folder scanned again, unless a
// scan of the whole tree has started meanwhile. True when the disk's
// contents changed, so its free space is worth reading again. UI thread.
bool collectItemWork(ItemActions& actions, ScanState& scan);

bool itemWorkRunning(const ItemActions& actions);

// Stops the worker between two entries and the branch scan, and waits for both.
void stopItemWork(ItemActions& actions);

// What the confirmation says of the item: its name, its size and for a folder
// how many files it holds, such as "\"cache\" (1.2 GB, 3,401 files)".
std::string describeEntry(const ShownEntry& entry);
