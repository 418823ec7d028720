#include "platform/junk_files.h"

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
#include <memory>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

using DirectoryStream = std::unique_ptr<DIR, int (*)(DIR*)>;

// Opens `name` below the folder `parentFd` for listing; `flags` may add
// O_NOFOLLOW. On failure errno tells why.
DirectoryStream openDirectory(int parentFd, const char* name, int flags) {
    UniqueFd fd(openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags));
    if (!fd) {
        return {nullptr, closedir};
    }
    DIR* dir = fdopendir(fd.get());
    if (dir != nullptr) {
        fd.release(); // the stream owns it now
    }
    return {dir, closedir};
}

// The next entry other than "." and "..", or null at the end of the listing
// and on a failure, which sets `failed`.
const dirent* nextEntry(DIR* dir, bool& failed) {
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) {
            failed = errno != 0;
            return nullptr;
        }
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            return entry;
        }
    }
}

struct EntryStatus {
    mode_t mode = 0;
    FileIdentity identity;
    std::uint64_t size = 0;
    MountIdentity mount;
};

// The entry's own status, not following a link; errno tells why on failure.
std::optional<EntryStatus> statusOf(int dirFd, const char* name, int flags = 0) {
    struct statx info {};
    if (statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | flags,
              STATX_TYPE | STATX_INO | STATX_SIZE | mountIdentityFields, &info) != 0) {
        return std::nullopt;
    }
    EntryStatus status;
    status.mode = info.stx_mode;
    status.identity = fileIdentityOf(info);
    status.size = info.stx_size;
    status.mount = mountIdentityOf(info);
    return status;
}

std::optional<EntryStatus> statusOfOpenFolder(DIR* dir) {
    return statusOf(dirfd(dir), "", AT_EMPTY_PATH);
}

bool onSameFilesystem(const EntryStatus& entry, const EntryStatus& top) {
    return entry.mount == top.mount;
}

struct Measure {
    EntryStatus top;
    std::uint64_t bytes = 0;
    bool stopped = false;
};

// Adds the regular files below `dir`. A status that cannot be read, other
// than of an entry that vanished, ends the whole walk, as does a listing that
// fails to advance.
void measureFolder(DIR* dir, Measure& measure) {
    const int fd = dirfd(dir);
    bool failed = false;
    while (const dirent* entry = nextEntry(dir, failed)) {
        const auto status = statusOf(fd, entry->d_name);
        if (!status) {
            if (errno == ENOENT) {
                continue; // vanished meanwhile
            }
            measure.stopped = true;
            return;
        }
        if (S_ISREG(status->mode)) {
            measure.bytes += status->size;
        } else if (S_ISDIR(status->mode) && onSameFilesystem(*status, measure.top)) {
            // A folder that cannot be opened counts as empty.
            if (const DirectoryStream child = openDirectory(fd, entry->d_name, O_NOFOLLOW)) {
                measureFolder(child.get(), measure);
                if (measure.stopped) {
                    return;
                }
            }
        }
    }
    measure.stopped = failed;
}

struct Removal {
    EntryStatus top;
    const FilesInUse& inUse;
};

bool removeContents(DIR* dir, const Removal& removal);

// Failures are ignored: what cannot be removed stays, and so do the folders
// above it.
void removeEntry(int parentFd, const char* name, const Removal& removal) {
    const auto status = statusOf(parentFd, name);
    if (!status) {
        return;
    }
    if (S_ISDIR(status->mode)) {
        if (!onSameFilesystem(*status, removal.top)) {
            return;
        }
        if (const DirectoryStream child = openDirectory(parentFd, name, O_NOFOLLOW)) {
            removeContents(child.get(), removal);
        }
        unlinkat(parentFd, name, AT_REMOVEDIR);
    } else if (S_ISLNK(status->mode) ||
               (S_ISREG(status->mode) && !removal.inUse.contains(status->identity))) {
        unlinkat(parentFd, name, 0);
    }
    // Sockets, FIFOs and device nodes belong to whoever made them, like a
    // file in use.
}

// False when the listing failed to advance.
bool removeContents(DIR* dir, const Removal& removal) {
    const int fd = dirfd(dir);
    bool failed = false;
    while (const dirent* entry = nextEntry(dir, failed)) {
        removeEntry(fd, entry->d_name, removal);
    }
    return !failed;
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
    const std::string fdFolder = processFolder + "/fd";
    const DirectoryStream fds = openDirectory(AT_FDCWD, fdFolder.c_str(), 0);
    if (!fds) {
        return;
    }
    bool failed = false;
    while (const dirent* entry = nextEntry(fds.get(), failed)) {
        struct stat info {};
        if (fstatat(dirfd(fds.get()), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode)) {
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

} // namespace

JunkFolderPaths junkFolderPaths(const EnvironmentLookup& getEnvironment) {
    const char* windir = getEnvironment("WINDIR");
    const char* temp = getEnvironment("TEMP");
    JunkFolderPaths paths;
    paths.windowsTemp = windir != nullptr ? std::string(windir) + "/Temp" : "/var/tmp";
    paths.userTemp = temp != nullptr ? temp : "/tmp";
    // The user's thumbnail cache stands in for the prefetch cache; an empty
    // XDG_CACHE_HOME counts as unset, as the XDG base directory rules say.
    const char* cache = getEnvironment("XDG_CACHE_HOME");
    if (cache != nullptr && *cache != '\0') {
        paths.prefetch = std::string(cache) + "/thumbnails";
    } else {
        const char* home = getEnvironment("HOME");
        paths.prefetch = (home != nullptr ? std::string(home) : passwordFileHome()) + "/.cache/thumbnails";
    }
    paths.updateDownloads = "/var/cache/apt/archives";
    return paths;
}

bool isProtectedFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && isProtectedIdentity({info.st_dev, info.st_ino});
}

std::uint64_t measureFolderContents(const std::string& path) {
    const DirectoryStream top = openDirectory(AT_FDCWD, path.c_str(), 0);
    if (!top) {
        return 0;
    }
    const auto status = statusOfOpenFolder(top.get());
    if (!status) {
        return 0;
    }
    Measure measure{.top = *status};
    measureFolder(top.get(), measure);
    return measure.bytes;
}

FilesInUse findFilesInUse() {
    FilesInUse inUse;
    std::set<std::string> pathsSeen;
    for (const ProcessId process : listProcessIds().value_or(std::vector<ProcessId>{})) {
        const std::string processFolder = "/proc/" + std::to_string(process);
        addOpenFiles(processFolder, inUse);
        addMappedFiles(processFolder, inUse, pathsSeen);
    }
    return inUse;
}

bool emptyFolder(const std::string& path, const FilesInUse& inUse) {
    const DirectoryStream top = openDirectory(AT_FDCWD, path.c_str(), 0);
    if (!top) {
        return errno == EACCES; // a folder that may not be listed counts as listed and empty
    }
    // Checked on the opened folder, so a link swapped after the check cannot
    // redirect the deletion.
    const auto status = statusOfOpenFolder(top.get());
    if (!status || isProtectedIdentity(status->identity)) {
        return false;
    }
    return removeContents(top.get(), Removal{.top = *status, .inUse = inUse});
}
