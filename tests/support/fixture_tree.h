#pragma once

#include <cstdint>
#include <string>

// Where a fixture tree is made.
enum class FixtureStorage {
    // In memory where the machine has a tmpfs for it (on Linux /dev/shm),
    // else as Disk: a deep or wide tree is made and removed many times
    // faster there, and a tmpfs has whatever the scan and the cleaner look
    // at (sparse files, hard links, times, modes, mount points).
    Memory,
    // In the temporary folder, for a test that needs what only a disk's
    // file system has: file pages the kernel can drop, an attribute like
    // immutable, a device other than the memory one.
    Disk,
};

// A folder tree made for one test in a fresh folder (on Linux mkdtemp, under
// /dev/shm or under $TMPDIR or /tmp, readable by every user; on Windows a new
// folder in the user's temporary folder, whatever the storage asked for), and
// removed with everything in it when the fixture goes, however deep or long
// its paths have grown. Relative paths use '/'; full paths use the platform's
// separator. Names are UTF-8. Missing parent folders are made on the way.
class FixtureTree {
  public:
    explicit FixtureTree(FixtureStorage storage = FixtureStorage::Memory);
    ~FixtureTree();
    FixtureTree(const FixtureTree&) = delete;
    FixtureTree& operator=(const FixtureTree&) = delete;

    const std::string& path() const { return root; }
    // The full path of `relative`; with an empty `relative`, the root and a
    // separator, the start of every path below it.
    std::string pathOf(const std::string& relative) const;

    // Each returns the full path of what it made.
    std::string folder(const std::string& relative);
    // A sparse file of `size` bytes: large sizes cost no disk space.
    std::string file(const std::string& relative, std::uint64_t size = 0);
    // A file of `size` bytes really written, for tests that need its pages.
    std::string filledFile(const std::string& relative, std::size_t size);
    // A symbolic link holding `target` as it is given.
    void symlink(const std::string& relative, const std::string& target);
    void hardLink(const std::string& relative, const std::string& existing);
    // Linux only: a FIFO, a bound Unix socket, a change of permissions.
    void fifo(const std::string& relative);
    void socket(const std::string& relative);
    void setMode(const std::string& relative, unsigned mode);
    // `depth` folders named `name`, each inside the last, below `relative`,
    // each holding `filesEach` empty files; made relative to descriptors, so
    // the deepest path may exceed PATH_MAX. Returns the deepest folder's path.
    std::string chain(const std::string& relative, const std::string& name, int depth, int filesEach = 0,
                      std::uint64_t deepestFileSize = 0);

  private:
    std::string root;
};

// Whether a link to a folder, as symlink() makes it, can be removed. Not
// under Wine, which makes it a Unix link that Win32 cannot remove (the
// folder it points to stays untouched all the same).
bool folderLinksCanBeRemoved();
