#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

enum class WalkEventKind {
    // A folder entry, or a link to a folder. Real folders on the root's file
    // system that can be opened are entered: their entries follow. Links to
    // folders, mount points and folders that cannot be opened are not. Either
    // way a FolderEnd closes the folder, so the events nest like the tree.
    Folder,
    // A regular file, or a link to one, with its size. A file with several
    // hard links comes as a File under the first of its names met only.
    File,
    // Any other entry: special files (never opened), dangling or looping
    // links, entries that vanished or cannot be examined, repeated hard links.
    Nothing,
    // The end of the most recently reported folder that is still open.
    FolderEnd,
};

struct WalkEvent {
    WalkEventKind kind = WalkEventKind::Nothing;
    std::string_view name;  // valid until the next call of next(); empty for FolderEnd
    std::uint64_t size = 0; // File only: the apparent size in bytes
};

// A depth-first walk of the tree below a root folder, in pre-order: a folder
// comes before its entries, entries come in the order the file system lists
// them. It stays on the root's file system. Failures are contained where they
// happen: an entry that cannot be examined is Nothing, a folder whose listing
// fails part way yields what was listed before the failure, a root that cannot
// be opened yields no event. Only running out of memory (std::bad_alloc)
// leaves next(). One thread at a time.
class DirectoryWalk {
  public:
    explicit DirectoryWalk(const std::string& rootPath);
    ~DirectoryWalk();
    DirectoryWalk(const DirectoryWalk&) = delete;
    DirectoryWalk& operator=(const DirectoryWalk&) = delete;

    // The next event; false once the root's entries are exhausted (the root
    // itself gets neither a Folder nor a FolderEnd).
    bool next(WalkEvent& event);

  private:
    struct Walker;
    std::unique_ptr<Walker> walker;
};

// Whether `path` names a folder that can be listed; when it cannot, the
// system's reason.
std::optional<std::string> folderListingError(const std::string& path);

// The absolute, normalised form of a folder's path, without a trailing
// separator except on a root; `path` itself when it cannot be made absolute.
std::string absoluteFolderPath(const std::string& path);

// Appends one name to a folder's path, with a separator unless the path
// already ends in one (as a drive root does).
void appendPathComponent(std::string& path, std::string_view name);
