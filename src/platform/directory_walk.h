#pragma once

#include "platform/file_identity.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

// One folder's listing at a time, for walks that spread folders over several
// threads: a folder is opened relative to the folder that listed it, so depth
// is limited neither by the length of a path nor by names further up.

enum class EntryKind {
    // A folder, or a symbolic link to one. `enter` tells whether it is a real
    // folder to be listed in turn; links to folders are not, nor, where the
    // listing tells them (`otherMount`), folders another file system is
    // mounted on.
    Folder,
    // A regular file met by its own name, with its size. A symbolic link
    // never comes as a File, whatever it points to.
    File,
    // Any other entry: links to anything but a folder (dangling and looping
    // ones too), special files (never opened), entries that vanished or
    // cannot be examined.
    Nothing,
};

struct FolderEntry {
    EntryKind kind = EntryKind::Nothing;
    std::string name;
    std::uint64_t size = 0;      // File only: the apparent size in bytes
    std::uint64_t allocated = 0; // File only: the bytes it takes up on the disk
    // File only: the file has more than one name (hard links), so a walk
    // counts it once, by `identity`.
    bool linked = false;
    // File only: the listing cannot tell whether the file has other names
    // (it gives file ids but no link counts), so a walk keeps its
    // `identity` in case another name turns up.
    bool mayHaveOtherNames = false;
    // File only: the owner, the group or others may run it. Never set where
    // the file system keeps no execute permission.
    bool executable = false;
    FileIdentity identity;
    bool enter = false; // Folder only: a real folder, to be listed in turn
    // Folder only, not entered: another file system is mounted there, rather
    // than a link leading elsewhere. Set where the listing tells (Windows,
    // whose mount points are reparse points); elsewhere a mount point comes
    // as a folder to enter that does not open (OpenFolder::onOtherMount).
    bool otherMount = false;
};

// An open folder of a walk, owning its handle. Every folder opened from the
// root stays on the root's mount: a mount point opens as not entered.
class OpenFolder {
  public:
    OpenFolder();
    ~OpenFolder();
    OpenFolder(OpenFolder&&) noexcept;
    OpenFolder& operator=(OpenFolder&&) noexcept;

    // The root of a walk.
    static OpenFolder openRoot(const std::string& path);
    // A folder this one listed, by the name it listed. Not open when it lies
    // on another mount (onOtherMount()), vanished, or cannot be opened
    // (unreadable()). Any thread, concurrently with others.
    OpenFolder openChild(const std::string& name) const;

    bool isOpen() const;
    // The folder could not be opened, although it is there to be read.
    bool unreadable() const;
    // The folder was not opened because another file system is mounted
    // there, which a walk leaves out on purpose.
    bool onOtherMount() const;

    // Lists the folder's entries ("." and ".." left out), examining each as
    // EntryKind says and handing it to `take` at once, so that the listing of
    // a large folder is never held whole and a stop keeps what came before
    // it. Entries come in the file system's order, batch by batch, each batch
    // examined in the order that lets the disk read ahead where the system
    // tells it (inode order on Linux). `take` may move from the entry it is
    // given. Returns false when part of what the folder holds could not be
    // read: the listing failed part way (what came before is kept), or an
    // entry could not be examined (it comes as Nothing). Stops early,
    // returning true, once a stop is requested of `stop`. What `take` throws,
    // or running out of memory (std::bad_alloc), leaves it. Any thread, one
    // at a time per folder.
    bool list(const std::function<void(FolderEntry&)>& take, const std::stop_token& stop) const;

  private:
    struct Handle;
    explicit OpenFolder(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle;
};

// Lets the process keep open as many folders as the system allows it. A walk
// keeps a folder open while subfolders it listed wait to be listed, so going
// down a deep tree holds about one handle per level, and a small default
// limit (often 1024 descriptors) would make every folder past it
// unreadable. Any thread; a second call changes nothing.
void allowManyOpenFolders();

// Whether the storage holding `path` reports itself as a spinning disk, on
// which listing folders in parallel only makes the head seek; false when it
// cannot be told.
bool isOnRotationalDisk(const std::string& path);

// Whether `path` names a folder that can be listed; when it cannot, the
// system's reason.
std::optional<std::string> folderListingError(const std::string& path);

// The absolute, normalised form of a folder's path, without a trailing
// separator except on a root; `path` itself when it cannot be made absolute.
std::string absoluteFolderPath(const std::string& path);

// Appends one name to a folder's path, with a separator unless the path
// already ends in one (as a drive root does).
void appendPathComponent(std::string& path, std::string_view name);
