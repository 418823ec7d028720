#include "platform/junk_files.h"

#include "platform/linux/files_in_use.h"
#include "platform/linux/folder_names.h"
#include "platform/linux/junk_locations.h"
#include "platform/linux/junk_rules.h"
#include "platform/linux/mount_identity.h"
#include "platform/linux/unique_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace {

namespace chrono = std::chrono;

// Opens a folder without touching its access time where the system allows it
// (the user's own folders, any folder for root), so that measuring does not
// make a folder look used. errno tells why on failure.
UniqueFd openFolder(int parentFd, const char* name, int flags) {
    const int common = O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags;
    UniqueFd fd(openat(parentFd, name, common | O_NOATIME));
    if (!fd && errno == EPERM) {
        fd = UniqueFd(openat(parentFd, name, common));
    }
    return fd;
}

struct EntryStatus {
    mode_t mode = 0;
    std::uint64_t allocated = 0; // bytes the file takes up on the disk
    std::uint32_t links = 1;
    MountIdentity mount;
    std::uint64_t attributes = 0; // STATX_ATTR_* flags the filesystem reports
    EntryFacts facts;
};

chrono::system_clock::time_point timeOf(const statx_timestamp& stamp) {
    return chrono::system_clock::time_point(chrono::duration_cast<chrono::system_clock::duration>(
        chrono::seconds(stamp.tv_sec) + chrono::nanoseconds(stamp.tv_nsec)));
}

// The entry's own status, not following a link; errno tells why on failure.
std::optional<EntryStatus> statusOf(int dirFd, const char* name, int flags = 0) {
    struct statx info {};
    if (statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | flags,
              STATX_TYPE | STATX_MODE | STATX_INO | STATX_NLINK | STATX_BLOCKS | STATX_UID | STATX_ATIME |
                  STATX_MTIME | STATX_CTIME | mountIdentityFields,
              &info) != 0) {
        return std::nullopt;
    }
    EntryStatus status;
    status.mode = info.stx_mode;
    status.allocated = info.stx_blocks * 512; // statx counts blocks of 512 bytes, whatever the filesystem's
    status.links = info.stx_nlink;
    status.mount = mountIdentityOf(info);
    status.attributes = info.stx_attributes & info.stx_attributes_mask;
    status.facts = {.identity = fileIdentityOf(info),
                    .owner = info.stx_uid,
                    .accessed = timeOf(info.stx_atime),
                    .modified = timeOf(info.stx_mtime),
                    .changed = timeOf(info.stx_ctime)};
    return status;
}

std::optional<EntryStatus> statusOfOpen(int fd) {
    return statusOf(fd, "", AT_EMPTY_PATH);
}

bool onSameFilesystem(const EntryStatus& entry, const EntryStatus& top) {
    return entry.mount == top.mount;
}

// Neither the user's rights nor the permission bits let an immutable or
// append-only entry go.
bool removable(const EntryStatus& status) {
    return (status.attributes & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) == 0;
}

void countFailure(KeptEntries& kept, int error) {
    if (error == EACCES || error == EPERM || error == EROFS) {
        ++kept.notPermitted;
    } else {
        ++kept.unreadable;
    }
}

enum class Pass { Measure, Delete };

// One folder of the walk, from the location's folder down to the one whose
// entries are being visited. Only the deepest holds a descriptor, so the
// depth of a tree is limited by memory, not by the number of open files.
struct Level {
    UniqueFd fd;
    FileIdentity identity;
    std::string path; // absolute, for the system's exclusions
    std::vector<std::string> names;
    std::size_t next = 0;
    bool mayRemoveEntries = false; // the user may delete entries from it
    bool allGone = true;           // every entry visited so far went, or would go
    // As an entry of the folder above; unused for the location's folder.
    std::string name;
    KeepReason reason = KeepReason::None; // judged on its status from before it was entered
    bool removable = false;
};

struct Walk {
    Pass pass;
    const CleaningContext& context;
    CleaningRules rules;
    EntryStatus top = {};
    std::stop_token stop;
    FolderContents contents = {};
    std::vector<Level> levels = {};
    std::unordered_set<FileIdentity, FileIdentityHash> counted = {}; // files of several names counted once
    bool complete = true; // the location's listing ran to its end and the walk was not cut short
};

std::string childPath(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// True when someone holds the folder with a shared lock, the way programs
// keep the system's cleaner out of a folder they work in.
bool lockedByAnother(int fd) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK;
    }
    flock(fd, LOCK_UN);
    return false;
}

// Opens and lists the folder `name` below `parentFd` as a level of the walk.
// Nothing when it cannot be entered, with the reason counted: it may not be
// opened or searched, it is no longer the folder that was examined, or
// another program has locked it.
std::optional<Level> enterFolder(Walk& walk, int parentFd, const char* name, int flags,
                                 const std::optional<FileIdentity>& expected) {
    UniqueFd fd = openFolder(parentFd, name, flags);
    if (!fd) {
        if (errno != ENOENT) {
            countFailure(walk.contents.kept, errno);
        }
        return std::nullopt;
    }
    const auto status = statusOfOpen(fd.get());
    if (!status || (expected && status->facts.identity != *expected)) {
        ++walk.contents.kept.unreadable;
        return std::nullopt;
    }
    // Without search rights nothing inside could be examined, nor could the
    // walk climb back out of it.
    if (faccessat(fd.get(), ".", X_OK, AT_EACCESS) != 0) {
        countFailure(walk.contents.kept, errno);
        return std::nullopt;
    }
    if (lockedByAnother(fd.get())) {
        ++walk.contents.kept.excluded;
        return std::nullopt;
    }
    Level level;
    FolderNames listing = readFolderNames(fd.get());
    if (!listing.complete) {
        ++walk.contents.kept.unreadable; // what was not listed stays, whatever it is
        level.allGone = false;
    }
    level.names = std::move(listing.names);
    level.identity = status->facts.identity;
    level.mayRemoveEntries = faccessat(fd.get(), ".", W_OK | X_OK, AT_EACCESS) == 0 &&
                             (status->attributes & STATX_ATTR_APPEND) == 0;
    level.fd = std::move(fd);
    return level;
}

// Opens the regular file `name` only to ask the kernel who else has it open;
// nothing when it cannot be opened as the file that was examined.
std::optional<UniqueFd> openToAskAbout(int dirFd, const std::string& name, const EntryStatus& status) {
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    UniqueFd fd(openat(dirFd, name.c_str(), flags | O_NOATIME));
    if (!fd && errno == EPERM) {
        fd = UniqueFd(openat(dirFd, name.c_str(), flags));
    }
    struct stat info {};
    if (!fd || fstat(fd.get(), &info) != 0 ||
        FileIdentity{info.st_dev, info.st_ino} != status.facts.identity) {
        return std::nullopt;
    }
    return fd;
}

// A file or symbolic link: deleted (or counted) unless a rule keeps it.
void visitFile(Walk& walk, Level& level, const std::string& name, const EntryStatus& status) {
    KeepReason reason = keepReason(status.facts, walk.rules);
    // The system's cleaner leaves sticky regular files alone.
    if (reason == KeepReason::None && S_ISREG(status.mode) && (status.mode & S_ISVTX) != 0) {
        reason = KeepReason::Excluded;
    }
    if (reason != KeepReason::None) {
        countKept(walk.contents.kept, reason, false);
        level.allGone = false;
        return;
    }
    if (!level.mayRemoveEntries || !removable(status)) {
        ++walk.contents.kept.notPermitted;
        level.allGone = false;
        return;
    }
    // Held until the file is deleted, so nobody opens it in between.
    std::optional<UniqueFd> leased;
    if (S_ISREG(status.mode)) {
        leased = openToAskAbout(level.fd.get(), name, status);
        const OpenElsewhere open = leased ? takeWriteLease(leased->get()) : OpenElsewhere::Unknown;
        if (!leased && errno == EACCES) {
            ++walk.contents.kept.notPermitted;
            level.allGone = false;
            return;
        }
        // Without root rights the processes of others cannot be looked into,
        // so only the kernel can tell whether the file is open elsewhere.
        const bool seesEveryProcess = walk.rules.user == 0;
        if (open == OpenElsewhere::Yes || (open == OpenElsewhere::Unknown && !seesEveryProcess)) {
            ++walk.contents.kept.filesInUse;
            level.allGone = false;
            return;
        }
    }
    if (walk.pass == Pass::Delete && unlinkat(level.fd.get(), name.c_str(), 0) != 0 && errno != ENOENT) {
        countFailure(walk.contents.kept, errno);
        level.allGone = false;
        return;
    }
    if (S_ISREG(status.mode) && (status.links == 1 || walk.counted.insert(status.facts.identity).second)) {
        walk.contents.bytes += status.allocated;
    }
}

void visitEntry(Walk& walk, const std::string& name) {
    Level& level = walk.levels.back();
    const auto status = statusOf(level.fd.get(), name.c_str());
    if (!status) {
        if (errno != ENOENT) { // an entry that vanished meanwhile is no loss
            countFailure(walk.contents.kept, errno);
            level.allGone = false;
        }
        return;
    }
    const std::string path = childPath(level.path, name);
    const Excluded excluded = exclusionOf(path, walk.context.exclusions);
    if (excluded == Excluded::WithContents || (excluded == Excluded::OnlyItself && !S_ISDIR(status->mode))) {
        ++walk.contents.kept.excluded;
        level.allGone = false;
        return;
    }
    if (S_ISREG(status->mode) || S_ISLNK(status->mode)) {
        visitFile(walk, level, name, *status);
        return;
    }
    if (!S_ISDIR(status->mode) || !onSameFilesystem(*status, walk.top)) {
        // Sockets, pipes and device nodes belong to whoever made them, like a
        // file in use; another filesystem is not the location's to empty.
        ++walk.contents.kept.special;
        level.allGone = false;
        return;
    }
    std::optional<Level> child =
        enterFolder(walk, level.fd.get(), name.c_str(), O_NOFOLLOW, status->facts.identity);
    if (!child) {
        level.allGone = false;
        return;
    }
    child->name = name;
    child->path = path;
    child->reason =
        excluded == Excluded::OnlyItself ? KeepReason::Excluded : keepReason(status->facts, walk.rules);
    child->removable = removable(*status);
    level.fd.reset();
    walk.levels.push_back(std::move(*child));
}

// Opens the folder above the finished one again; false when it is not the
// folder the walk came from any more (something was moved meanwhile).
bool returnToParent(Walk& walk, const Level& finished) {
    UniqueFd parentFd(openat(finished.fd.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    const auto status = parentFd ? statusOfOpen(parentFd.get()) : std::nullopt;
    if (!status || status->facts.identity != walk.levels.back().identity) {
        return false;
    }
    walk.levels.back().fd = std::move(parentFd);
    return true;
}

// A folder whose entries have all been visited: it goes when everything in
// it went and no rule keeps it.
void concludeFolder(Walk& walk, const Level& finished) {
    Level& parent = walk.levels.back();
    if (!finished.allGone) {
        parent.allGone = false; // what stays inside tells why
        return;
    }
    if (finished.reason != KeepReason::None) {
        countKept(walk.contents.kept, finished.reason, true);
        parent.allGone = false;
        return;
    }
    if (!parent.mayRemoveEntries || !finished.removable) {
        ++walk.contents.kept.notPermitted;
        parent.allGone = false;
        return;
    }
    if (walk.pass == Pass::Delete && unlinkat(parent.fd.get(), finished.name.c_str(), AT_REMOVEDIR) != 0 &&
        errno != ENOENT) {
        countFailure(walk.contents.kept, errno);
        parent.allGone = false;
    }
}

// Walks everything below the location's folder, open as `top`, whose
// resolved path is `path`.
void walkLocation(Walk& walk, UniqueFd top, const std::string& path) {
    const auto status = statusOfOpen(top.get());
    if (!status) {
        walk.complete = false;
        return;
    }
    walk.top = *status;
    std::optional<Level> level = enterFolder(walk, top.get(), ".", 0, walk.top.facts.identity);
    if (!level) {
        walk.complete = false;
        return;
    }
    walk.complete = level->allGone; // a listing that failed part way
    level->path = path;
    walk.levels.push_back(std::move(*level));
    while (!walk.stop.stop_requested()) {
        Level& current = walk.levels.back();
        if (current.next < current.names.size()) {
            visitEntry(walk, current.names[current.next++]);
            continue;
        }
        if (walk.levels.size() == 1) {
            return;
        }
        const Level finished = std::move(current);
        walk.levels.pop_back();
        if (!returnToParent(walk, finished)) {
            ++walk.contents.kept.unreadable;
            walk.complete = false;
            return;
        }
        concludeFolder(walk, finished);
    }
    walk.complete = false;
}

} // namespace

CleaningContext makeCleaningContext(ProtectedPlaces places, std::chrono::system_clock::time_point now) {
    return {
        .inUse = findFilesInUse(), .now = now, .places = std::move(places), .exclusions = systemExclusions()};
}

FolderContents measureFolderContents(const std::string& path, const CleaningContext& context,
                                     std::stop_token stop) {
    Walk walk{.pass = Pass::Measure, .context = context, .rules = {geteuid(), context}, .stop = stop};
    UniqueFd top = openFolder(AT_FDCWD, path.c_str(), 0);
    if (!top) {
        if (errno == EACCES) {
            ++walk.contents.kept.notPermitted; // it may hold anything
        }
        return walk.contents;
    }
    const std::string resolved = pathOfOpenFolder(top.get());
    walkLocation(walk, std::move(top), resolved);
    return walk.contents;
}

bool emptyFolder(const std::string& path, const CleaningContext& context, std::stop_token stop) {
    UniqueFd top = openFolder(AT_FDCWD, path.c_str(), 0);
    if (!top) {
        return errno == EACCES; // a folder that may not be listed counts as listed and empty
    }
    // Judged on the opened folder, so a link swapped after the location was
    // resolved cannot redirect the deletion.
    if (judgeOpenFolder(top.get(), context.places)) {
        return false;
    }
    Walk walk{.pass = Pass::Delete, .context = context, .rules = {geteuid(), context}, .stop = stop};
    const std::string resolved = pathOfOpenFolder(top.get());
    walkLocation(walk, std::move(top), resolved);
    return walk.complete;
}
