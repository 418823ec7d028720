#include "platform/directory_walk.h"

#include "platform/file_identity.h"
#include "platform/linux/mount_identity.h"
#include "platform/linux/unique_fd.h"

#include <cerrno>
#include <cstddef>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Bytes asked of one getdents64 call: room for thousands of entries, so most
// folders are listed in one call plus the one that reports the end.
constexpr std::size_t listingBatchSize = 256 * 1024;
// Folders below the root held open at most. A deeper tree closes the folders
// highest up and opens them again, by name from the root, on the way back;
// so depth is limited neither by PATH_MAX nor by the descriptor limit.
constexpr std::size_t openFolderWindow = 64;
// Listings up to this size are kept for reuse once their folder is left.
constexpr std::size_t largestSpareListing = 16 * 1024;

constexpr int folderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// What tells an open folder from others and where it is mounted; false when
// the folder cannot be examined.
bool examineOpenFolder(int folder, struct statx& status) {
    return ::statx(folder, "", AT_EMPTY_PATH, STATX_INO | mountIdentityFields, &status) == 0;
}

// One folder on the way from the root to the folder being listed.
struct Level {
    UniqueFd folder;           // closed while the level is outside the window of open folders
    FileIdentity identity;     // checked when the folder is opened again
    std::vector<char> listing; // all its getdents64 records, read on entry
    std::size_t next = 0;      // offset of the next record to report
    std::size_t current = 0;   // offset of the record reported last
    bool unreadable = false;   // part of what the folder holds could not be read

    const dirent64& recordAt(std::size_t offset) const {
        return *reinterpret_cast<const dirent64*>(listing.data() + offset);
    }
    bool exhausted() const { return next >= listing.size(); }
    void abandon() { next = listing.size(); }
};

} // namespace

struct DirectoryWalk::Walker {
    MountIdentity rootMount;
    bool rootUnreadable = false;
    // levels[0] is the root, the last one the folder being listed. The root
    // stays open throughout.
    std::vector<Level> levels;
    // Left uninitialised: only the part getdents64 fills is ever touched.
    std::unique_ptr<char[]> batch{new char[listingBatchSize]};
    // Listings of folders already left, kept for their memory: a walk then
    // seldom allocates listing space.
    std::vector<std::vector<char>> spareListings;
    // Files with more than one hard link already reported.
    std::unordered_set<FileIdentity, FileIdentityHash> linkedFilesSeen;

    explicit Walker(const std::string& rootPath) {
        UniqueFd root(::open(rootPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct statx status;
        if (!root || !examineOpenFolder(root.get(), status)) {
            rootUnreadable = true;
            return;
        }
        rootMount = mountIdentityOf(status);
        Level level;
        level.identity = fileIdentityOf(status);
        level.unreadable = !readListing(root.get(), level.listing);
        level.folder = std::move(root);
        levels.push_back(std::move(level));
    }

    bool next(WalkEvent& event) {
        while (!levels.empty()) {
            Level& level = levels.back();
            if (level.exhausted()) {
                const bool unreadable = level.unreadable;
                leaveLevel();
                if (levels.empty()) {
                    rootUnreadable = unreadable;
                    return false;
                }
                event = {WalkEventKind::FolderEnd, {}, 0, unreadable};
                return true;
            }
            if (!level.folder) {
                reopen(levels.size() - 1);
                continue;
            }
            const dirent64& entry = level.recordAt(level.next);
            level.current = level.next;
            level.next += entry.d_reclen;
            const std::string_view name = entry.d_name;
            if (name == "." || name == "..") {
                continue;
            }
            event = {WalkEventKind::Nothing, name, 0};
            examine(entry, event);
            return true;
        }
        return false;
    }

    void leaveLevel() {
        std::vector<char>& listing = levels.back().listing;
        if (listing.capacity() > 0 && listing.capacity() <= largestSpareListing) {
            listing.clear();
            spareListings.push_back(std::move(listing));
        }
        levels.pop_back();
    }

    // Decides what an entry is with at most two status calls; folders need
    // none, since the listing gives their type. A link is never followed
    // further than to learn whether it leads to a folder.
    void examine(const dirent64& entry, WalkEvent& event) {
        switch (entry.d_type) {
        case DT_DIR:
            event.kind = WalkEventKind::Folder;
            enterFolder(entry.d_name);
            return;
        case DT_LNK:
            describeLink(entry.d_name, event);
            return;
        case DT_REG:
        case DT_UNKNOWN:
            break;
        default: // FIFOs, sockets and devices: never opened, never counted
            return;
        }
        struct stat status;
        if (::fstatat(levels.back().folder.get(), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            // An entry that vanished meanwhile leaves no gap; any other failure does.
            levels.back().unreadable = levels.back().unreadable || errno != ENOENT;
        } else if (S_ISREG(status.st_mode)) {
            if (status.st_nlink > 1 && !linkedFilesSeen.insert({status.st_dev, status.st_ino}).second) {
                return;
            }
            event.kind = WalkEventKind::File;
            event.size = static_cast<std::uint64_t>(status.st_size);
        } else if (S_ISDIR(status.st_mode)) {
            event.kind = WalkEventKind::Folder;
            enterFolder(entry.d_name);
        } else if (S_ISLNK(status.st_mode)) {
            describeLink(entry.d_name, event);
        }
    }

    // A link to a folder stands as a folder that is not entered; any other
    // link, dangling ones included, is Nothing.
    void describeLink(const char* name, WalkEvent& event) {
        struct stat target;
        if (::fstatat(levels.back().folder.get(), name, &target, 0) == 0 && S_ISDIR(target.st_mode)) {
            event.kind = WalkEventKind::Folder;
            levels.emplace_back();
        }
    }

    // Pushes the folder as a new level; it stays empty (reported, not
    // entered) when it cannot be opened or lies on another mount.
    void enterFolder(const char* name) {
        Level child;
        if (!spareListings.empty()) {
            child.listing = std::move(spareListings.back());
            spareListings.pop_back();
        }
        UniqueFd folder(::openat(levels.back().folder.get(), name, folderOpenFlags));
        struct statx status;
        if (!folder) {
            // Gone or replaced by a file or link since it was listed: no gap.
            child.unreadable = errno != ENOENT && errno != ENOTDIR && errno != ELOOP;
        } else if (!examineOpenFolder(folder.get(), status)) {
            child.unreadable = true;
        } else if (mountIdentityOf(status) == rootMount) {
            child.identity = fileIdentityOf(status);
            child.unreadable = !readListing(folder.get(), child.listing);
            child.folder = std::move(folder);
        }
        levels.push_back(std::move(child));
        const std::size_t depth = levels.size() - 1;
        if (depth > openFolderWindow) {
            levels[depth - openFolderWindow].folder.reset();
        }
    }

    // Reads the whole listing; a failure part way keeps what came before it
    // and returns false.
    bool readListing(int folder, std::vector<char>& listing) {
        for (;;) {
            const ssize_t got = ::getdents64(folder, batch.get(), listingBatchSize);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return got == 0;
            }
            listing.insert(listing.end(), batch.get(), batch.get() + got);
        }
    }

    // Opens the folders from the root down to levels[index] again, by the
    // names their parents listed, keeping the lower half of the window open.
    // A folder that is no longer the one that was listed (moved or replaced
    // meanwhile) ends its listing and that of every level below it, and what
    // was left of those listings is a gap.
    void reopen(std::size_t index) {
        const std::size_t keepFrom = index > openFolderWindow / 2 ? index - openFolderWindow / 2 + 1 : 1;
        UniqueFd passage; // a folder above the kept ones, open only to reach the next
        int parent = levels[0].folder.get();
        for (std::size_t i = 1; i <= index; ++i) {
            Level& level = levels[i];
            if (!level.folder) {
                const Level& above = levels[i - 1];
                UniqueFd folder(::openat(parent, above.recordAt(above.current).d_name, folderOpenFlags));
                struct statx status;
                if (!folder || !examineOpenFolder(folder.get(), status) ||
                    fileIdentityOf(status) != level.identity) {
                    for (std::size_t j = i; j <= index; ++j) {
                        levels[j].abandon();
                        levels[j].unreadable = true;
                    }
                    return;
                }
                if (i >= keepFrom) {
                    level.folder = std::move(folder);
                } else {
                    passage = std::move(folder);
                }
            }
            parent = level.folder ? level.folder.get() : passage.get();
        }
    }
};

DirectoryWalk::DirectoryWalk(const std::string& rootPath) : walker(std::make_unique<Walker>(rootPath)) {}

DirectoryWalk::~DirectoryWalk() = default;

bool DirectoryWalk::next(WalkEvent& event) {
    return walker->next(event);
}

bool DirectoryWalk::rootUnreadable() const {
    return walker->rootUnreadable;
}

std::optional<std::string> folderListingError(const std::string& path) {
    std::error_code error;
    std::filesystem::directory_iterator listing(path, error);
    if (error) {
        return error.message();
    }
    return std::nullopt;
}

void appendPathComponent(std::string& path, std::string_view name) {
    if (!path.empty() && path.back() != '/') {
        path.push_back('/');
    }
    path.append(name);
}
