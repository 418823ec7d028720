#include "platform/directory_walk.h"

#include "platform/linux/mount_identity.h"
#include "platform/linux/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Bytes asked of one getdents64 call: room for hundreds of entries, so most
// folders are listed in one call plus the one that reports the end, and the
// buffer stays small enough to be taken afresh for every folder.
constexpr std::size_t listingBatchSize = 32 * 1024;

constexpr int folderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens a folder so that listing it leaves its access time alone where the
// kernel allows that (the user's own folders, any folder for root): a scan
// must not make old folders look used to the cleaner that runs after it.
UniqueFd openFolderQuietly(int parent, const char* name, int flags) {
    UniqueFd folder(::openat(parent, name, flags | O_NOATIME));
    if (!folder && errno == EPERM) {
        folder = UniqueFd(::openat(parent, name, flags));
    }
    return folder;
}

// Where an open folder is mounted; false when it cannot be examined.
bool examineOpenFolder(int folder, struct statx& status) {
    return ::statx(folder, "", AT_EMPTY_PATH, STATX_INO | mountIdentityFields, &status) == 0;
}

} // namespace

struct OpenFolder::Handle {
    UniqueFd folder;
    MountIdentity rootMount;
    bool unreadable = false;
    bool otherMount = false;

    // Decides what an entry is with at most two status calls; folders need
    // none, since the listing gives their type. A link is never followed
    // further than to learn whether it leads to a folder. False when the
    // entry is there but cannot be examined.
    bool examine(const dirent64& record, FolderEntry& entry) const {
        switch (record.d_type) {
        case DT_DIR:
            entry.kind = EntryKind::Folder;
            entry.enter = true;
            return true;
        case DT_LNK:
            describeLink(record.d_name, entry);
            return true;
        case DT_REG:
        case DT_UNKNOWN:
            break;
        default: // FIFOs, sockets and devices: never opened, never counted
            return true;
        }
        struct stat status;
        if (::fstatat(folder.get(), record.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            return errno == ENOENT; // one that vanished meanwhile leaves no gap
        }
        if (S_ISREG(status.st_mode)) {
            entry.kind = EntryKind::File;
            entry.size = static_cast<std::uint64_t>(status.st_size);
            // Counted in 512-byte units whatever the file system's block size.
            entry.allocated = static_cast<std::uint64_t>(status.st_blocks) * 512;
            entry.linked = status.st_nlink > 1;
            entry.executable = (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
            entry.identity = {status.st_dev, status.st_ino};
        } else if (S_ISDIR(status.st_mode)) {
            entry.kind = EntryKind::Folder;
            entry.enter = true;
        } else if (S_ISLNK(status.st_mode)) {
            describeLink(record.d_name, entry);
        }
        return true;
    }

    // A link to a folder stands as a folder that is not entered; any other
    // link, dangling ones included, is Nothing.
    void describeLink(const char* name, FolderEntry& entry) const {
        struct stat target;
        if (::fstatat(folder.get(), name, &target, 0) == 0 && S_ISDIR(target.st_mode)) {
            entry.kind = EntryKind::Folder;
        }
    }
};

OpenFolder::OpenFolder() = default;
OpenFolder::~OpenFolder() = default;
OpenFolder::OpenFolder(OpenFolder&&) noexcept = default;
OpenFolder& OpenFolder::operator=(OpenFolder&&) noexcept = default;
OpenFolder::OpenFolder(std::unique_ptr<Handle> handle) : handle(std::move(handle)) {}

OpenFolder OpenFolder::openRoot(const std::string& path) {
    auto root = std::make_unique<Handle>();
    UniqueFd folder = openFolderQuietly(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct statx status;
    if (!folder || !examineOpenFolder(folder.get(), status)) {
        root->unreadable = true;
    } else {
        root->rootMount = mountIdentityOf(status);
        root->folder = std::move(folder);
    }
    return OpenFolder(std::move(root));
}

OpenFolder OpenFolder::openChild(const std::string& name) const {
    auto child = std::make_unique<Handle>();
    child->rootMount = handle->rootMount;
    UniqueFd folder = openFolderQuietly(handle->folder.get(), name.c_str(), folderOpenFlags);
    struct statx status;
    if (!folder) {
        // Gone or replaced by a file or link since it was listed: no gap.
        child->unreadable = errno != ENOENT && errno != ENOTDIR && errno != ELOOP;
    } else if (!examineOpenFolder(folder.get(), status)) {
        child->unreadable = true;
    } else if (mountIdentityOf(status) == handle->rootMount) {
        child->folder = std::move(folder);
    } else {
        child->otherMount = true;
    }
    return OpenFolder(std::move(child));
}

bool OpenFolder::isOpen() const {
    return handle && handle->folder;
}

bool OpenFolder::unreadable() const {
    return handle && handle->unreadable;
}

bool OpenFolder::onOtherMount() const {
    return handle && handle->otherMount;
}

bool OpenFolder::list(const std::function<void(FolderEntry&)>& take, const std::stop_token& stop) const {
    // Left uninitialised: only the part getdents64 fills is ever touched.
    const std::unique_ptr<char[]> batch(new char[listingBatchSize]);
    std::vector<const dirent64*> records;
    std::vector<std::size_t> inodeOrder;
    std::vector<FolderEntry> entries;
    bool complete = true;
    for (;;) {
        const ssize_t got = ::getdents64(handle->folder.get(), batch.get(), listingBatchSize);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return complete && got == 0;
        }
        records.clear();
        for (ssize_t offset = 0; offset < got;) {
            const auto* record = reinterpret_cast<const dirent64*>(batch.get() + offset);
            offset += record->d_reclen;
            const std::string_view name = record->d_name;
            if (name != "." && name != "..") {
                records.push_back(record);
            }
        }
        // Inodes lie on the disk roughly in number order: examined that way,
        // a folder whose inodes are not in memory yet is read mostly forwards.
        // The entries still go on in the listing's order.
        inodeOrder.resize(records.size());
        std::iota(inodeOrder.begin(), inodeOrder.end(), std::size_t{0});
        std::sort(inodeOrder.begin(), inodeOrder.end(),
                  [&](std::size_t a, std::size_t b) { return records[a]->d_ino < records[b]->d_ino; });
        entries.assign(records.size(), FolderEntry{});
        for (const std::size_t i : inodeOrder) {
            if (stop.stop_requested()) {
                break;
            }
            complete = handle->examine(*records[i], entries[i]) && complete;
        }
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (stop.stop_requested()) {
                return complete;
            }
            entries[i].name = records[i]->d_name;
            take(entries[i]);
        }
    }
}

// Up to the hard limit, which only the administrator sets. Descriptors past
// 1023 are safe in this process: its one select() caller, GLFW, watches only
// the display connection it opened at start.
void allowManyOpenFolders() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

bool isOnRotationalDisk(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        return false;
    }
    // A partition has no queue of its own: its disk's is one level up.
    const std::string device =
        "/sys/dev/block/" + std::to_string(major(status.st_dev)) + ":" + std::to_string(minor(status.st_dev));
    for (const char* queue : {"/queue/rotational", "/../queue/rotational"}) {
        std::ifstream flag(device + queue);
        int rotational = 0;
        if (flag >> rotational) {
            return rotational == 1;
        }
    }
    return false;
}

std::optional<std::string> folderListingError(const std::string& path) {
    std::error_code error;
    std::filesystem::directory_iterator listing(path, error);
    if (error) {
        return error.message();
    }
    return std::nullopt;
}

std::string absoluteFolderPath(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        return path;
    }
    absolute = absolute.lexically_normal();
    if (!absolute.has_filename() && absolute.has_relative_path()) {
        absolute = absolute.parent_path(); // no trailing separator but on a root
    }
    return absolute.string();
}

void appendPathComponent(std::string& path, std::string_view name) {
    if (!path.empty() && path.back() != '/') {
        path.push_back('/');
    }
    path.append(name);
}
