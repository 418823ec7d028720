#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

// A folder tree made for one test in a fresh temporary folder (mkdtemp under
// $TMPDIR or /tmp), readable by every user, and removed with everything in it
// when the fixture goes, however deep or long its paths have grown. Relative
// paths use '/'; missing parent folders are made on the way.
class FixtureTree {
  public:
    FixtureTree();
    ~FixtureTree();
    FixtureTree(const FixtureTree&) = delete;
    FixtureTree& operator=(const FixtureTree&) = delete;

    const std::string& path() const { return root; }
    std::string pathOf(const std::string& relative) const { return root + "/" + relative; }

    // Each returns the full path of what it made.
    std::string folder(const std::string& relative);
    // A sparse file of `size` bytes: large sizes cost no disk space.
    std::string file(const std::string& relative, std::uint64_t size = 0);
    // A file of `size` bytes really written, for tests that need its pages.
    std::string filledFile(const std::string& relative, std::size_t size);
    void symlink(const std::string& relative, const std::string& target);
    void hardLink(const std::string& relative, const std::string& existing);
    void fifo(const std::string& relative);
    void socket(const std::string& relative);
    void setMode(const std::string& relative, mode_t mode);
    // `depth` folders named `name`, each inside the last, below `relative`,
    // each holding `filesEach` empty files; made relative to descriptors, so
    // the deepest path may exceed PATH_MAX. Returns the deepest folder's path.
    std::string chain(const std::string& relative, const std::string& name, int depth, int filesEach = 0,
                      std::uint64_t deepestFileSize = 0);

  private:
    std::string root;
};
