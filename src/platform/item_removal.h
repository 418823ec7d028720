#pragma once

#include "platform/file_identity.h"
#include "platform/junk_files.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// Removing one file or folder the user chose from a scanned tree: to the
// trash (the Recycle Bin on Windows) or for good. Nothing is ever done to a
// path that no longer names exactly what the user was shown: the same file
// (by identity), of the same type, reached without following a link
// anywhere on its path. Every function may be called from any thread but is
// meant for a worker, as each may take long; none keeps state between calls.
// All text is for the user: plain sentences, paths in UTF-8.

enum class ItemType { File, Folder };

// What the user was shown: a path from the scanned tree, and what it was
// when the confirmation was drawn.
struct ShownItem {
    std::string path; // absolute, without "." or ".." parts
    ItemType type = ItemType::File;
    FileIdentity identity;
    // When it was made, in nanoseconds, where the file system tells (0 where
    // not): a file number freed and given at once to a new file, as ext4
    // does, is the same number, not the same file.
    std::uint64_t born = 0;
};

struct ItemLookup {
    std::optional<ShownItem> item;
    std::string why; // set when there is no item: "It is now a link", "It is no longer there"...
};

// Looks at `path` now, without following a link at its end or anywhere
// above it. An item only when it is a plain file or a folder, as `expected`;
// a link, a junction or any other reparse point, a device, socket or pipe,
// or a path reached through a link gives the reason instead.
ItemLookup lookAtItem(const std::string& path, ItemType expected);

// Where moving the item to the trash would put it, or why it cannot go
// there, for the menu to offer only what can happen. The trash is always on
// the item's own file system: nothing is ever copied across. `folder` is the
// trash folder (made when something is first moved there).
struct TrashPlace {
    bool available = false;
    std::string folder;
    std::string why; // when not available
};
TrashPlace trashFor(const ShownItem& item, const EnvironmentLookup& getEnvironment);

// Why neither removal may touch the item as it is now (a folder the junk
// cleaner protects, a file in a system folder, no longer the item shown,
// another file system mounted there), for the menu to say before anything
// is asked; empty when it may go.
std::string whyProtected(const ShownItem& item, const ProtectedPlaces& places);

// An entry that stayed, with the reason in words ("permission denied").
struct RemovalProblem {
    std::string path;
    std::string reason;
};

struct RemovalOutcome {
    bool gone = false; // nothing is left at the item's path
    // Set when nothing was done because of what the item is or has become
    // (not the item shown, a protected folder, no trash on its file
    // system...): a sentence for the user.
    std::string refused;
    // What the system would not let go, with why; when the item itself
    // could not be moved to the trash, the one entry says why.
    std::vector<RemovalProblem> problems = {};
    bool stopped = false; // a stop request ended a deletion part way
};

// How many entries are gone so far; called now and then from the thread
// that removes.
using RemovalProgress = std::function<void(std::uint64_t entriesRemoved)>;

// Moves the item whole to the trash of its file system, by renaming it, as
// the desktop's own trash does (Linux: the freedesktop.org layout, which the
// file managers restore from; Windows: the shell's Recycle Bin). Refused for
// a folder the junk cleaner would refuse as a location (a system folder, a
// home or user folder, a root, or one that holds any of them), for a file in
// a system folder, for the trash itself or what holds or lies in it, and
// where its file system has no trash that can be used.
RemovalOutcome moveToTrash(const ShownItem& item, const ProtectedPlaces& places,
                           const EnvironmentLookup& getEnvironment,
                           std::chrono::system_clock::time_point now);

// Deletes the item for good; a folder with everything in it, refused as
// moveToTrash refuses, the trash aside. Inside a folder a link is removed as
// itself, never followed, and nothing on another file system (a mount point,
// a bind mount, another volume) is entered: it stays, as a problem. One
// entry that cannot be removed does not stop the others; each is listed
// with its reason. A stop request is honoured between entries and leaves
// what was not reached untouched. Depth is not limited.
RemovalOutcome deletePermanently(const ShownItem& item, const ProtectedPlaces& places, std::stop_token stop,
                                 const RemovalProgress& progress);
