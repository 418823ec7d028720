#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

enum class WalkEventKind {
    // A folder entry, or a symbolic link to a folder. Real folders on the
    // root's own mount that can be opened are entered: their entries follow.
    // Links to folders, mount points (other file systems and bind mounts
    // alike) and folders that cannot be opened are not. Either way a
    // FolderEnd closes the folder, so the events nest like the tree.
    Folder,
    // A regular file met by its own name, with its size. A file with several
    // hard links comes as a File under the first of its names met only. A
    // symbolic link never comes as a File, whatever it points to.
    File,
    // Any other entry: links to anything but a folder (dangling and looping
    // ones too), special files (never opened), entries that vanished or
    // cannot be examined, repeated hard links.
    Nothing,
    // The end of the most recently reported folder that is still open.
    FolderEnd,
};

struct WalkEvent {
    WalkEventKind kind = WalkEventKind::Nothing;
    std::string_view name;  // valid until the next call of next(); empty for FolderEnd
    std::uint64_t size = 0; // File only: the apparent size in bytes
    // FolderEnd only: part of what the folder holds is missing from the walk
    // because it could not be read: the folder could not be opened, its
    // listing failed, or entries in it could not be examined. Never for what
    // is left out on purpose (links, mount points) or vanished meanwhile.
    bool unreadable = false;
};

// A depth-first walk of the tree below a root folder, in pre-order: a folder
// comes before its entries, entries come in the order the file system lists
// them. It stays on the root's mount. Failures are contained where they
// happen: an entry that cannot be examined is Nothing, a folder whose listing
// fails part way yields what was listed before the failure, a root that cannot
// be opened yields no event; each such gap marks its folder unreadable. Only
// running out of memory (std::bad_alloc) leaves next(). One thread at a time.
class DirectoryWalk {
  public:
    explicit DirectoryWalk(const std::string& rootPath);
    ~DirectoryWalk();
    DirectoryWalk(const DirectoryWalk&) = delete;
    DirectoryWalk& operator=(const DirectoryWalk&) = delete;

    // The next event; false once the root's entries are exhausted (the root
    // itself gets neither a Folder nor a FolderEnd).
    bool next(WalkEvent& event);

    // Whether part of what the root itself holds could not be read, as a
    // FolderEnd's `unreadable` says of other folders; final once next() has
    // returned false.
    bool rootUnreadable() const;

  private:
    struct Walker;
    std::unique_ptr<Walker> walker;
};

// Whether `path` names a folder that can be listed; when it cannot, the
// system's reason.
std::optional<std::string> folderListingError(const std::string& path);

// Appends one name to a folder's path, with a separator unless the path
// already ends in one (as a drive root does).
void appendPathComponent(std::string& path, std::string_view name);
