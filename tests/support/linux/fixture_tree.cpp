/*
 * Makes test trees in memory or on disk and takes them down again. The constructor picks a fresh
 * root, which pathOf puts before each relative path; the makers of files and links create missing
 * parents first and throw through check when a system call fails. The destructor empties the root
 * with removeContents before removing it, since rmdir takes only an empty folder. chain and
 * removeContents go from folder to folder by descriptor, because the full path of a deep tree can
 * exceed PATH_MAX.
 */
#include "../fixture_tree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <linux/magic.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Throws, so that a test does not go on with a half-made tree.
void check(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error("fixture: " + what + ": " + std::strerror(errno));
    }
}

void makeParents(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
}

std::vector<std::string> namesIn(int folder) {
    std::vector<std::string> names;
    // closedir also closes the descriptor it was given, so a duplicate is listed and the caller's
    // stays open. Both share one read position, so a descriptor should be listed only once.
    const int fd = ::dup(folder);
    DIR* listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
    // An unreadable folder counts as empty. When fdopendir fails it has not taken over the
    // duplicate, which is then closed here.
    if (listing == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        return names;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(listing);
    return names;
}

// Empties the folder open as `folder`, whatever its depth, without ever
// building a path, without recursion and with one folder open at a time
// (going back up through ".."); closes `folder`.
void removeContents(int folder) {
    // next is the index of the name to take up next, so while a subfolder is being emptied its own
    // name is at next - 1.
    struct Level {
        std::vector<std::string> names;
        std::size_t next = 0;
    };
    // One level for each folder from the root down to the one open as fd, the last being fd's.
    // Names are read in full beforehand, so deleting does not disturb a listing. For a/x, a is
    // opened, x unlinked, then a is removed from its parent.
    std::vector<Level> levels{{namesIn(folder)}};
    int fd = folder;
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.names.size()) {
            levels.pop_back();
            if (!levels.empty()) {
                // The parent is opened while fd is still valid, as ".." is looked up from it. When
                // the root's level was popped, the loop ends instead and fd is closed below.
                const int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                ::close(fd);
                fd = parent;
                if (fd < 0) {
                    return;
                }
                ::unlinkat(fd, levels.back().names[levels.back().next - 1].c_str(), AT_REMOVEDIR);
            }
            continue;
        }
        // next moves on before the deletion is tried, so an entry that cannot be removed is passed
        // over and the loop still ends.
        const std::string& name = level.names[level.next++];
        // Without AT_REMOVEDIR this removes files and links but fails on a folder, which is how
        // folders are told apart without a stat.
        if (::unlinkat(fd, name.c_str(), 0) == 0) {
            continue;
        }
        ::fchmodat(fd, name.c_str(), 0700, 0);
        // The mode was set to 0700 first so that a folder left unreadable by setMode can be
        // opened. O_NOFOLLOW keeps the walk from entering a link's target. The push_back below may
        // move the levels, so level must not be used after it.
        const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) {
            continue;
        }
        ::close(fd);
        fd = sub;
        levels.push_back({namesIn(fd)});
    }
    ::close(fd);
}

// A fresh folder in /dev/shm when that is a tmpfs this process may write
// in, else nothing.
std::optional<std::string> makeInMemory() {
    constexpr const char* memory = "/dev/shm";
    struct statfs filesystem {};
    // The path could be an ordinary folder, hence the check of the file system's type. Making an
    // entry needs both write and search permission.
    if (::statfs(memory, &filesystem) != 0 || filesystem.f_type != TMPFS_MAGIC ||
        ::access(memory, W_OK | X_OK) != 0) {
        return std::nullopt;
    }
    std::string pattern = std::string(memory) + "/quarvel-test-XXXXXX";
    // mkdtemp writes the chosen name into the pattern itself. A failure here only sends the
    // constructor on to the disk.
    if (::mkdtemp(pattern.data()) == nullptr) {
        return std::nullopt;
    }
    return pattern;
}

std::string makeOnDisk() {
    const char* tmp = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset.
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quarvel-test-XXXXXX";
    check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    return pattern;
}

} // namespace

FixtureTree::FixtureTree(FixtureStorage storage) {
    std::optional<std::string> made;
    if (storage == FixtureStorage::Memory) {
        made = makeInMemory();
    }
    root = made ? *made : makeOnDisk();
    // mkdtemp makes the folder with mode 0700, which would keep other users out.
    check(::chmod(root.c_str(), 0755) == 0, "chmod " + root);
}

FixtureTree::~FixtureTree() {
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        removeContents(fd);
    }
    ::rmdir(root.c_str());
}

std::string FixtureTree::pathOf(const std::string& relative) const {
    return root + "/" + relative;
}

std::string FixtureTree::folder(const std::string& relative) {
    const std::string path = pathOf(relative);
    std::filesystem::create_directories(path);
    return path;
}

std::string FixtureTree::file(const std::string& relative, std::uint64_t size) {
    const std::string path = pathOf(relative);
    makeParents(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    check(fd >= 0, "create " + path);
    // Growing the empty file writes no data, which makes it sparse. The result is kept so that the
    // descriptor is closed before check can throw.
    const bool sized = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    check(sized, "truncate " + path);
    return path;
}

std::string FixtureTree::filledFile(const std::string& relative, std::size_t size) {
    const std::string path = pathOf(relative);
    makeParents(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    check(fd >= 0, "create " + path);
    const std::string block(64 * 1024, 'q');
    bool written = true;
    // 150000 bytes go out as 65536, 65536 and 18928. A short write counts as a failure and ends
    // the loop; a size of 0 never enters it.
    for (std::size_t left = size; left > 0 && written;) {
        const std::size_t chunk = std::min(left, block.size());
        written = ::write(fd, block.data(), chunk) == static_cast<ssize_t>(chunk);
        left -= chunk;
    }
    ::close(fd);
    check(written, "write " + path);
    return path;
}

void FixtureTree::symlink(const std::string& relative, const std::string& target) {
    const std::string path = pathOf(relative);
    makeParents(path);
    // The leading :: reaches the system call, which the member of the same name would otherwise
    // hide.
    check(::symlink(target.c_str(), path.c_str()) == 0, "symlink " + path);
}

void FixtureTree::hardLink(const std::string& relative, const std::string& existing) {
    const std::string path = pathOf(relative);
    makeParents(path);
    // Unlike a symbolic link's target, existing is relative to the fixture's root and must already
    // be there.
    check(::link(pathOf(existing).c_str(), path.c_str()) == 0, "link " + path);
}

void FixtureTree::fifo(const std::string& relative) {
    const std::string path = pathOf(relative);
    makeParents(path);
    check(::mkfifo(path.c_str(), 0644) == 0, "mkfifo " + path);
}

void FixtureTree::socket(const std::string& relative) {
    const std::string path = pathOf(relative);
    makeParents(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Strictly less, to leave room for the terminating null that is copied along with the path.
    check(path.size() < sizeof(address.sun_path), "socket path too long " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    check(fd >= 0, "socket");
    // bind creates the socket's file, which stays after the descriptor is closed.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    check(bound, "bind " + path);
}

void FixtureTree::setMode(const std::string& relative, unsigned mode) {
    check(::chmod(pathOf(relative).c_str(), static_cast<mode_t>(mode)) == 0, "chmod " + relative);
}

std::string FixtureTree::chain(const std::string& relative, const std::string& name, int depth, int filesEach,
                               std::uint64_t deepestFileSize) {
    folder(relative);
    const std::string base = pathOf(relative);
    // Half the files are made before each subfolder and half after it, with
    // names that differ per level, so that listings put the subfolder in
    // varying places among them.
    const auto descend = [&](int from, int to) {
        int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        check(fd >= 0, "open " + base);
        for (int level = 0; level < depth; ++level) {
            ::mkdirat(fd, name.c_str(), 0755);
            const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            // The second pass finds the folder already made, so mkdirat fails there by design and
            // only the opening is checked.
            check(sub >= 0, "mkdirat " + name);
            fd = sub;
            for (int i = from; i < to; ++i) {
                const std::string file = std::string("f")
                                             .append(std::to_string(level))
                                             .append("-")
                                             .append(std::to_string(i))
                                             .append(".txt");
                const int created = ::openat(fd, file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                check(created >= 0, "create " + file);
                ::close(created);
            }
        }
        // The deepest folder is still open, or the base when depth is 0, and the caller must close
        // it.
        return fd;
    };
    ::close(descend(0, filesEach / 2));
    // With filesEach 5 the first pass made files 0 and 1 in each folder, and this one makes 2, 3
    // and 4.
    const int fd = descend(filesEach / 2, filesEach);
    if (deepestFileSize > 0) {
        const int created = ::openat(fd, "deepest.bin", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        const bool sized = created >= 0 && ::ftruncate(created, static_cast<off_t>(deepestFileSize)) == 0;
        if (created >= 0) {
            ::close(created);
        }
        check(sized, "create deepest.bin");
    }
    ::close(fd);
    // The path is only put together as text: depth 3 and name "d" give the base followed by
    // /d/d/d.
    std::string path = base;
    for (int level = 0; level < depth; ++level) {
        path += "/" + name;
    }
    return path;
}

// On Linux unlink removes the link itself, whatever it points to.
bool folderLinksCanBeRemoved() {
    return true;
}
