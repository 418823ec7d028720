#include "platform/junk_files.h"

#include "platform/linux/junk_rules.h"
#include "platform/linux/mount_identity.h"
#include "platform/linux/proc_text.h"
#include "platform/linux/unique_fd.h"
#include "platform/memory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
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

struct Listing {
    std::vector<std::string> names;
    bool complete = false; // false when the listing failed part way or could not start
};

// The names in the folder open as `fd`, other than "." and "..". They are
// read in full before anything is removed, so removals cannot disturb the
// listing, and the folder need not stay open while its subfolders are walked.
Listing listFolder(int fd) {
    Listing listing;
    UniqueFd copy(fcntl(fd, F_DUPFD_CLOEXEC, 0));
    DIR* dir = copy ? fdopendir(copy.get()) : nullptr;
    if (dir == nullptr) {
        return listing;
    }
    copy.release(); // the stream owns it now
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) {
            listing.complete = errno == 0;
            break;
        }
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            listing.names.emplace_back(entry->d_name);
        }
    }
    closedir(dir);
    return listing;
}

struct EntryStatus {
    mode_t mode = 0;
    std::uint64_t size = 0;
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
              STATX_TYPE | STATX_INO | STATX_SIZE | STATX_UID | STATX_ATIME | STATX_MTIME | STATX_CTIME |
                  mountIdentityFields,
              &info) != 0) {
        return std::nullopt;
    }
    EntryStatus status;
    status.mode = info.stx_mode;
    status.size = info.stx_size;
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
    bool complete = true; // the location's listing ran to its end and the walk was not cut short
};

// Opens and lists the folder `name` below `parentFd` as a level of the walk.
// Nothing when it cannot be entered, with the reason counted: it may not be
// opened or searched, or it is no longer the folder that was examined.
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
    Level level;
    Listing listing = listFolder(fd.get());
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

// A file or symbolic link: deleted (or counted) unless a rule keeps it.
void visitFile(Walk& walk, Level& level, const std::string& name, const EntryStatus& status) {
    const KeepReason reason = keepReason(status.facts, walk.rules);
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
    if (walk.pass == Pass::Delete && unlinkat(level.fd.get(), name.c_str(), 0) != 0 && errno != ENOENT) {
        countFailure(walk.contents.kept, errno);
        level.allGone = false;
        return;
    }
    if (S_ISREG(status.mode)) {
        walk.contents.bytes += status.size;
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
    child->reason = keepReason(status->facts, walk.rules);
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

// Walks everything below the location's folder, open as `top`.
void walkLocation(Walk& walk, UniqueFd top) {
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

std::string passwordFileHome() {
    const passwd* user = getpwuid(getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

std::vector<std::string> protectedFolders() {
    std::vector<std::string> folders{"/",      "/bin",   "/boot",   "/dev", "/etc",  "/home", "/lib",
                                     "/lib32", "/lib64", "/libx32", "/opt", "/proc", "/root", "/run",
                                     "/sbin",  "/srv",   "/sys",    "/usr", "/var"};
    if (const char* home = std::getenv("HOME")) {
        folders.emplace_back(home);
    }
    folders.push_back(passwordFileHome());
    return folders;
}

// Compares identities rather than names, so links, "..", doubled slashes and
// bind mounts of a protected folder are all recognised.
bool isProtectedIdentity(const FileIdentity& identity) {
    for (const std::string& folder : protectedFolders()) {
        struct stat info {};
        if (!folder.empty() && stat(folder.c_str(), &info) == 0 &&
            FileIdentity{info.st_dev, info.st_ino} == identity) {
            return true;
        }
    }
    return false;
}

void addOpenFiles(const std::string& processFolder, FilesInUse& inUse) {
    const UniqueFd fds(open((processFolder + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fds) {
        return;
    }
    for (const std::string& name : listFolder(fds.get()).names) {
        struct stat info {};
        if (fstatat(fds.get(), name.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode)) {
            inUse.insert({info.st_dev, info.st_ino});
        }
    }
}

// Maps name the device and inode the kernel holds. On a stacked filesystem
// such as overlayfs, older kernels show those of the layer below, so the
// mapped path is looked up too.
void addMappedFiles(const std::string& processFolder, FilesInUse& inUse, std::set<std::string>& pathsSeen) {
    std::ifstream maps(processFolder + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const auto range = parseMapsLine(line);
        if (!range || range->inode == 0) {
            continue;
        }
        inUse.insert({makedev(range->deviceMajor, range->deviceMinor), range->inode});
        struct stat info {};
        if (range->path.starts_with('/') && pathsSeen.insert(range->path).second &&
            stat(range->path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            inUse.insert({info.st_dev, info.st_ino});
        }
    }
}

// The folder a process's `cwd` or `root` link names, and every folder above
// it up to the root. Climbing stops at a folder already known, whose own
// folders above were added with it.
void addFolderAndAbove(const std::string& link, FilesInUse& inUse) {
    UniqueFd fd(open(link.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    while (fd) {
        const auto status = statusOfOpen(fd.get());
        if (!status || !inUse.insert(status->facts.identity).second) {
            return;
        }
        fd = UniqueFd(openat(fd.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
}

// Only an absolute path is taken; anything else counts as unset.
const char* absolutePath(const char* value) {
    return value != nullptr && value[0] == '/' ? value : nullptr;
}

} // namespace

JunkFolderPaths junkFolderPaths(const EnvironmentLookup& getEnvironment) {
    const char* windir = absolutePath(getEnvironment("WINDIR"));
    const char* temp = absolutePath(getEnvironment("TEMP"));
    // TMPDIR is where programs here put their temporary files; TEMP is
    // honoured after it.
    const char* tmpdir = absolutePath(getEnvironment("TMPDIR"));
    JunkFolderPaths paths;
    paths.windowsTemp = windir != nullptr ? std::string(windir) + "/Temp" : "/var/tmp";
    paths.userTemp = tmpdir != nullptr ? tmpdir : temp != nullptr ? temp : "/tmp";
    // The user's thumbnail cache stands in for the prefetch cache; the XDG
    // base directory rules ignore a cache home that is not absolute.
    if (const char* cache = absolutePath(getEnvironment("XDG_CACHE_HOME"))) {
        paths.prefetch = std::string(cache) + "/thumbnails";
    } else {
        const char* home = absolutePath(getEnvironment("HOME"));
        paths.prefetch = (home != nullptr ? std::string(home) : passwordFileHome()) + "/.cache/thumbnails";
    }
    paths.updateDownloads = "/var/cache/apt/archives";
    return paths;
}

bool isProtectedFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && isProtectedIdentity({info.st_dev, info.st_ino});
}

FilesInUse findFilesInUse() {
    FilesInUse inUse;
    std::set<std::string> pathsSeen;
    for (const ProcessId process : listProcessIds().value_or(std::vector<ProcessId>{})) {
        const std::string processFolder = "/proc/" + std::to_string(process);
        addOpenFiles(processFolder, inUse);
        addMappedFiles(processFolder, inUse, pathsSeen);
        addFolderAndAbove(processFolder + "/cwd", inUse);
        addFolderAndAbove(processFolder + "/root", inUse);
    }
    return inUse;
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
    walkLocation(walk, std::move(top));
    return walk.contents;
}

bool emptyFolder(const std::string& path, const CleaningContext& context, std::stop_token stop) {
    UniqueFd top = openFolder(AT_FDCWD, path.c_str(), 0);
    if (!top) {
        return errno == EACCES; // a folder that may not be listed counts as listed and empty
    }
    // Checked on the opened folder, so a link swapped after the check cannot
    // redirect the deletion.
    const auto status = statusOfOpen(top.get());
    if (!status || isProtectedIdentity(status->facts.identity)) {
        return false;
    }
    Walk walk{.pass = Pass::Delete, .context = context, .rules = {geteuid(), context}, .stop = stop};
    walkLocation(walk, std::move(top));
    return walk.complete;
}
