// Scans of fixture trees checked, folder by folder, against an account of
// the same tree made here without the scan engine: regular files by their
// own names, each file once however many hard links it has, symbolic links
// never followed into a count, one file system (mount points and other
// devices left out), and every folder that could not be read in full.

#include "fixture_tree.h"
#include "scan_helpers.h"
#include "scoped_environment.h"
#include "scoped_mount.h"
#include "unprivileged.h"
#include "unprivileged_scan.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace scan_helpers;

constexpr std::uint64_t mib = 1048576;
constexpr std::uint64_t tib = 1099511627776;

// ---- The independent account ----

struct FolderAccount {
    // This and `files` take in the subfolders that were entered, while `children` and `ownFiles`
    // hold what lies directly in the folder.
    std::uint64_t bytes = 0;
    std::uint64_t files = 0;
    std::set<std::string> children;                // names
    std::map<std::string, std::uint64_t> ownFiles; // each file under the name it counts under, with its size
    // Set for the folder whose own listing failed or held an entry that could not be examined; it
    // is not passed up, so a folder above an unreadable one stays unmarked.
    bool unreadable = false;
};

// What a scan of one root has to come to. The folders form a flat map, so each can be looked up by
// path without walking a tree.
struct Account {
    std::map<std::string, FolderAccount> folders; // by full path, the root included
    std::set<std::pair<std::string, std::uint64_t>> largeFiles;
};

// The mount points of this process's view, from /proc/self/mountinfo (the
// fifth field, with its octal escapes undone).
std::set<std::string> mountPoints() {
    std::set<std::string> points;
    std::ifstream info("/proc/self/mountinfo");
    std::string line;
    while (std::getline(info, line)) {
        std::istringstream fields(line);
        std::string field;
        // Reads five fields and keeps the last: from "36 35 98:0 /a /b rw" it leaves "/b".
        // Splitting at blanks works because the kernel writes a blank inside a path as an escape.
        for (int i = 0; i < 5; ++i) {
            fields >> field;
        }
        std::string point;
        for (std::size_t i = 0; i < field.size(); ++i) {
            // An escape is a backslash and three octal digits: "\040" gives 32, a blank. The
            // loop's own step passes the backslash and `i += 3` the digits. Without this a mount
            // point with a blank in its path would never equal the path that the walk builds.
            if (field[i] == '\\' && i + 3 < field.size()) {
                point.push_back(static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8)));
                i += 3;
            } else {
                point.push_back(field[i]);
            }
        }
        points.insert(point);
    }
    return points;
}

// Walks a tree once, in its constructor, and fills the Account it was given. The object itself
// keeps only what the whole walk shares: the root's device, the mount points and the hard-linked
// files already counted.
class Accountant {
  public:
    // The mount points are read here, before the walk, so a mount has to be in place before the
    // account is made.
    Accountant(const std::string& root, Account& account) : account(account), mounts(mountPoints()) {
        struct stat status {};
        // Makes the root's entry before anything can fail, so that even a root that does not exist
        // has an account, marked unreadable below.
        account.folders[root];
        if (::stat(root.c_str(), &status) != 0) {
            account.folders[root].unreadable = true;
            return;
        }
        // Has to be set before the walk, which enters only folders on this device.
        rootDevice = status.st_dev;
        countFolder(root);
    }

  private:
    // Counts what `path` holds into its own account and returns it.
    std::pair<std::uint64_t, std::uint64_t> countFolder(const std::string& path) {
        // These sums start with the folder's own files and take in the subfolders' after the
        // listing is closed.
        std::uint64_t bytes = 0;
        std::uint64_t files = 0;
        bool unreadable = false;
        // Subfolders to enter once this listing is closed, so that however deep the tree is, the
        // walk has one folder open at a time.
        std::vector<std::string> folders;
        if (DIR* listing = ::opendir(path.c_str())) {
            // readdir returns null both at the end and on an error, and only errno tells them
            // apart, so it has to be 0 before the call.
            errno = 0;
            while (const dirent* entry = ::readdir(listing)) {
                const std::string name = entry->d_name;
                if (name == "." || name == "..") {
                    continue;
                }
                const std::string entryPath = path + "/" + name;
                struct stat status {};
                struct stat target {};
                // Taken from the listing itself, so a link is recognised even where lstat on the
                // entry would fail.
                if (entry->d_type == DT_LNK) {
                    // Only ever asked whether it leads to a folder; a link
                    // that cannot be followed hides no bytes.
                    if (::stat(entryPath.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
                        // A link to a folder stands as a child with an account of its own that
                        // stays at zero. It is not added to `folders`, so what it leads to is not
                        // counted a second time and a link to a folder above cannot make the walk
                        // endless.
                        account.folders[path].children.insert(name);
                        account.folders[entryPath];
                    }
                } else if (::lstat(entryPath.c_str(), &status) != 0) {
                    // Happens in a folder that may be listed but not entered (mode 0444): the
                    // names come back, yet lstat on them is refused.
                    if (entry->d_type == DT_DIR) {
                        // Listed as a folder, so it stands as one, unread.
                        account.folders[path].children.insert(name);
                        // The call for this folder finds out why it cannot be opened and marks it,
                        // so this one is not marked on its account.
                        folders.push_back(entryPath);
                    } else {
                        // ENOENT means that the entry went away between the listing and lstat,
                        // which hides nothing; any other error leaves a file uncounted, so the
                        // folder is marked.
                        unreadable = unreadable || errno != ENOENT;
                    }
                } else if (S_ISREG(status.st_mode)) {
                    // A file with one link needs no look-up. For the others `insert` says whether
                    // this is the first name met: a 1000-byte file with two names adds 1000 bytes
                    // and one file where it is met first, and nothing at the second name, not even
                    // an entry in `ownFiles`.
                    if (status.st_nlink == 1 || seen.insert({status.st_dev, status.st_ino}).second) {
                        bytes += static_cast<std::uint64_t>(status.st_size);
                        files += 1;
                        account.folders[path].ownFiles[name] = static_cast<std::uint64_t>(status.st_size);
                        // Strictly above: a file of exactly `threshold` bytes is not listed. Being
                        // inside the test for hard links, this lists a file under one name at
                        // most.
                        if (static_cast<std::uint64_t>(status.st_size) > threshold) {
                            account.largeFiles.insert({entryPath, status.st_size});
                        }
                    }
                } else if (S_ISDIR(status.st_mode)) {
                    account.folders[path].children.insert(name);
                    // Made whether or not the folder is entered, so a mount point still has an
                    // account, with zero totals and not marked unreadable.
                    account.folders[entryPath];
                    // Both tests are needed. The device tells another file system apart, but a
                    // bind mount of a folder on the same disk has the root's own device number and
                    // is known only by its place in the mount table.
                    if (status.st_dev == rootDevice && !mounts.contains(entryPath)) {
                        folders.push_back(entryPath);
                    }
                } else if (S_ISLNK(status.st_mode)) {
                    // Reached when the listing did not give the entry's type, as some file systems
                    // leave it DT_UNKNOWN; the link is then treated as above.
                    if (::stat(entryPath.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
                        account.folders[path].children.insert(name);
                        account.folders[entryPath];
                    }
                }
                // The stat calls above may have left an error behind, for instance ENOENT from a
                // dangling link, which would otherwise be taken for a failed readdir at the end of
                // the listing.
                errno = 0;
            }
            // Has to come before closedir, which may change errno.
            unreadable = unreadable || errno != 0;
            ::closedir(listing);
        } else {
            // A folder that went away after it was listed is not an unreadable one. A missing root
            // does not get here, as the constructor has already marked it.
            unreadable = errno != ENOENT;
        }
        for (const std::string& folder : folders) {
            const auto [folderBytes, folderFiles] = countFolder(folder);
            bytes += folderBytes;
            files += folderFiles;
        }
        // Writes the totals into the entry whose `children` and `ownFiles` the listing may already
        // have filled; for an empty folder this is what creates the entry.
        FolderAccount& mine = account.folders[path];
        mine.bytes = bytes;
        mine.files = files;
        mine.unreadable = unreadable;
        return {bytes, files};
    }

    // The caller's, not owned; it has to outlive the walk.
    Account& account;
    std::set<std::string> mounts;
    dev_t rootDevice = 0;
    // Shared by the whole walk, since the names of one file may lie in different folders. The
    // device is part of the key because inode numbers are unique only within one file system.
    std::set<std::pair<dev_t, ino_t>> seen;
};

// The temporary does all its work while it is constructed, so `account` is complete by the next
// line.
Account accountFor(const std::string& root) {
    Account account;
    Accountant(root, account);
    return account;
}

// ---- Comparing a scan with the account ----

void collectNodes(const FolderNode& node, std::map<std::string, const FolderNode*>& nodes) {
    // The pointers are into the tree and do not own it, so the map may be used only while the
    // results that hold the tree are kept.
    nodes[node.path()] = &node;
    for (const auto& child : node.children) {
        collectNodes(*child, nodes);
    }
}

// Every difference between the published results and the account, one line
// each; empty when they agree.
std::string differences(const ScanState& state, const Account& account) {
    std::ostringstream out;
    // Kept to the end of the function, as `nodes` points into its tree.
    const auto results = state.results();
    if (results->root == nullptr) {
        return "no tree was published\n";
    }
    std::map<std::string, const FolderNode*> nodes;
    collectNodes(*results->root, nodes);
    std::uint64_t unreadable = 0;
    for (const auto& [path, expected] : account.folders) {
        // Adds 1 for each unreadable folder; the sum is compared with the scan's own count below.
        unreadable += expected.unreadable;
        const auto found = nodes.find(path);
        if (found == nodes.end()) {
            out << "missing folder " << path << "\n";
            continue;
        }
        const FolderNode& node = *found->second;
        // Compared as sets of names, so the order in which the scan keeps subfolders does not
        // matter.
        std::set<std::string> children;
        for (const auto& child : node.children) {
            children.insert(child->name);
        }
        if (node.totalSize != expected.bytes || node.fileCount != expected.files) {
            out << path << ": " << node.totalSize << " bytes in " << node.fileCount << " files, expected "
                << expected.bytes << " in " << expected.files << "\n";
        }
        if (children != expected.children) {
            out << path << ": " << children.size() << " subfolders, expected " << expected.children.size()
                << "\n";
        }
        std::map<std::string, std::uint64_t> ownFiles;
        if (!node.files.empty()) {
            // `at` is where a record starts, not a running number, so the next one comes from
            // `next` and not from adding 1.
            for (std::size_t at = 0; at < node.files.end(); at = node.files.next(at)) {
                const FileRecord file = node.files.at(at);
                ownFiles[std::string(file.name)] = file.size;
            }
        }
        if (ownFiles != expected.ownFiles) {
            out << path << ": " << ownFiles.size() << " files of its own, expected "
                << expected.ownFiles.size() << "\n";
        }
        if (node.unreadable != expected.unreadable) {
            out << path << ": unreadable " << node.unreadable << ", expected " << expected.unreadable << "\n";
        }
    }
    // The loop above goes through the account's folders and so finds the missing ones; a folder
    // that the tree has and the account lacks shows only in this count.
    if (nodes.size() != account.folders.size()) {
        out << nodes.size() << " folders in the tree, expected " << account.folders.size() << "\n";
    }
    const auto rootAccount = account.folders.find(results->root->path());
    if (rootAccount == account.folders.end()) {
        return out.str() + "the root has no account\n";
    }
    const FolderAccount& root = rootAccount->second;
    // The running counters are kept apart from the tree, so they are held against the root's
    // totals as well.
    if (state.progress().filesScanned != root.files || state.progress().bytesScanned != root.bytes) {
        out << "counters: " << state.progress().bytesScanned << " bytes in " << state.progress().filesScanned
            << " files\n";
    }
    std::uint64_t rowBytes = 0;
    std::uint64_t rowFiles = 0;
    // The categories together have to give the root's totals: a file left out of them, or put into
    // two, shows here even when the tree is right.
    for (const auto& [id, row] : results->categories) {
        rowBytes += row.totalSize;
        rowFiles += row.fileCount;
    }
    if (rowBytes != root.bytes || rowFiles != root.files) {
        out << "categories: " << rowBytes << " bytes in " << rowFiles << " files\n";
    }
    if (results->unreadableFolders != unreadable) {
        out << "unreadable folders: " << results->unreadableFolders << ", expected " << unreadable << "\n";
    }
    // Sets again: the order of the list is for the tests that name its entries to check.
    std::set<std::pair<std::string, std::uint64_t>> large;
    for (const auto& file : results->largeFiles) {
        large.insert({file.path, file.size});
    }
    if (large != account.largeFiles) {
        out << "large files: " << large.size() << ", expected " << account.largeFiles.size() << "\n";
        for (const auto& [path, size] : large) {
            out << "  listed " << path << " " << size << "\n";
        }
    }
    return out.str();
}

// A file on another file system for the life of the object, where one with
// room for a sparse file of `size` bytes can be made in `folder`; `path()` is
// empty otherwise.
class ForeignFile {
  public:
    // Leaves `path_` empty when the folder is missing, is on the device `notOn`, or cannot take
    // the file, so the caller has to look at path() before using it.
    ForeignFile(const std::string& folder, std::uint64_t size, dev_t notOn) {
        struct stat status {};
        if (::stat(folder.c_str(), &status) != 0 || status.st_dev == notOn) {
            return;
        }
        std::string pattern = folder + "/quarvel-test-XXXXXX";
        // mkstemp creates the file and writes the name it chose over the X's in `pattern`, which
        // is why it is given the string's own buffer.
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) {
            return;
        }
        // Growing an empty file this way sets its size without writing data, so 80 MiB here take
        // up next to nothing.
        const bool sized = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
        ::close(fd);
        path_ = pattern;
        if (!sized) {
            ::unlink(path_.c_str());
            // Tells the destructor, as well as the caller, that there is no file.
            path_.clear();
        }
    }
    ~ForeignFile() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    // Two copies would share one file, and the first to go would delete it under the other.
    ForeignFile(const ForeignFile&) = delete;
    ForeignFile& operator=(const ForeignFile&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

dev_t deviceOf(const std::string& path) {
    // Starts at zero, so a path that cannot be examined gives device 0.
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_dev;
}

bool exists(const std::string& path) {
    struct stat status {};
    // lstat looks at the entry itself, so a link that leads nowhere exists too.
    return ::lstat(path.c_str(), &status) == 0;
}

// What du reports for the regular files below `root`, each file once however
// many names it has: their sizes with `apparent`, else what they take up on
// the disk. du on the folders would count the folders' own blocks too.
std::uint64_t duOfFiles(const std::string& root, bool apparent) {
    // The names travel ended by a zero byte, so blanks and newlines in them do no harm. -B1 makes
    // du count in bytes, and -c adds the grand total as the last line, the one that tail keeps.
    // All names go to a single du, which counts a file with several hard links once.
    const std::string command = "find '" + root + "' -type f -print0 | du -B1 -c " +
                                (apparent ? "--apparent-size " : "") + "--files0-from=- | tail -n 1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return 0;
    }
    unsigned long long bytes = 0;
    // Reads the number in front of the word "total". If nothing can be read the result is 0, which
    // then fails the comparison with the scan.
    const bool read = std::fscanf(pipe, "%llu", &bytes) == 1;
    ::pclose(pipe);
    return read ? bytes : 0;
}

// Holds the scan's two figures, the size files read as and the space they take up, against du. The
// three groups of files pull them apart in different ways: small files take up more than their
// size, a sparse one less, and a second hard link adds to neither.
TEST(ScanTotalsTest, SizesOnDiskAgreeWithDuForSmallSparseAndLinkedFiles) {
    FixtureTree tree;
    for (int i = 0; i < 100; ++i) {
        tree.filledFile("small/f" + std::to_string(i), 100);
    }
    tree.file("sparse.img", 200 * mib); // a hole: nothing written
    tree.filledFile("linked/data.bin", 10000);
    tree.hardLink("other/data-again.bin", "linked/data.bin");
    ScanState state;
    scanToEnd(state, tree.path());

    const FolderNode& root = *state.results()->root;
    // By hand: 100 files of 100 bytes, 209715200 for the sparse file and 10000 for the linked one
    // make 209735200.
    EXPECT_EQ(root.totalSize, duOfFiles(tree.path(), true));
    EXPECT_EQ(root.allocatedSize, duOfFiles(tree.path(), false));
    const FolderNode* small = childNamed(root, "small");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->totalSize, 10000u);
    EXPECT_EQ(small->allocatedSize, duOfFiles(tree.pathOf("small"), false));
    EXPECT_GT(small->allocatedSize, small->totalSize) << "a small file takes up a whole block";
    ASSERT_EQ(state.results()->largeFiles.size(), 1u);
    EXPECT_EQ(state.results()->largeFiles[0].path, tree.pathOf("sparse.img"));
    // The same file is large by its size and tiny by its blocks, so it belongs in one list of
    // large files and not in the other.
    EXPECT_LT(state.results()->largeFiles[0].allocatedSize, mib);
    EXPECT_TRUE(state.results()->largeFilesOnDisk.empty()) << "it takes up next to nothing";
    expectConsistentTotals(state);
}

TEST(ScanTotalsTest, SymbolicLinksToFilesCountNothingWhereverTheyPoint) {
    // On a disk, so that a file in /dev/shm is on another file system.
    FixtureTree tree(FixtureStorage::Disk);
    FixtureTree outside;
    tree.file("data/movie.bin", 60 * mib);
    tree.file("data/huge.img", tib);
    tree.file("data/readme.txt", 100);
    tree.file("data/hard.doc", 1000);
    tree.hardLink("elsewhere/hard-again.doc", "data/hard.doc");
    // Twenty links to one 60 MB file, named so that each would fall into a
    // category of its own if it were counted.
    const char* extensions[] = {".mp4", ".exe", ".pdf", ".log", ".bin"};
    for (int i = 0; i < 20; ++i) {
        // The target is relative to the folder that holds the link, hence the "..". With `i % 5`
        // each extension is used four times.
        tree.symlink("links/movie" + std::to_string(i) + extensions[i % 5], "../data/movie.bin");
    }
    for (int i = 0; i < 5; ++i) {
        tree.symlink("links/huge" + std::to_string(i) + ".img", tree.pathOf("data/huge.img"));
    }
    tree.symlink("links/readme-link.txt", "../data/readme.txt");
    tree.symlink("links/hard-link.doc", "../data/hard.doc");
    outside.file("outside.mkv", 70 * mib);
    tree.symlink("links/outside.mkv", outside.pathOf("outside.mkv"));
    // When /dev/shm is missing or is on the tree's own device there is no such file, and the test
    // goes on without this link.
    ForeignFile shared("/dev/shm", 80 * mib, deviceOf(tree.path()));
    if (!shared.path().empty()) {
        tree.symlink("links/shm.mkv", shared.path());
    }
    // Into the kernel's own file systems: /proc/kcore alone claims terabytes.
    const std::vector<std::string> systemFiles = {"/proc/kcore", "/proc/self/status", "/sys/kernel/notes"};
    for (std::size_t i = 0; i < systemFiles.size(); ++i) {
        if (exists(systemFiles[i])) {
            tree.symlink("links/system" + std::to_string(i) + ".dll", systemFiles[i]);
        }
    }
    tree.symlink("links/to-data", "../data");
    tree.symlink("links/dangling.mp4", "missing.mp4");
    // Two links that lead to each other: following either fails, so they count for nothing and
    // leave their folder readable.
    tree.symlink("links/loop-a", "loop-b");
    tree.symlink("links/loop-b", "loop-a");
    ScanState state;
    scanToEnd(state, tree.path());

    EXPECT_EQ(differences(state, accountFor(tree.path())), "");
    // The figures the account must come to, written out.
    EXPECT_EQ(state.progress().filesScanned, 4u);
    // The 1100 are readme.txt with 100 bytes and hard.doc with 1000, counted once for its two
    // names. The account could share a mistake with the scan; these figures cannot.
    EXPECT_EQ(state.progress().bytesScanned, 60 * mib + tib + 1100);
    const auto results = state.results();
    const FolderNode* links = childNamed(*results->root, "links");
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(links->totalSize, 0u);
    EXPECT_EQ(links->fileCount, 0u);
    ASSERT_EQ(links->children.size(), 1u) << "only the link to a folder stands as a folder";
    EXPECT_EQ(links->children[0]->name, "to-data");
    EXPECT_TRUE(links->children[0]->children.empty());
    for (const CategoryId empty : {CategoryId::Application, CategoryId::Media, CategoryId::Junk}) {
        EXPECT_EQ(results->categories.at(empty).fileCount, 0u) << categoryLabel(empty);
        EXPECT_EQ(results->categories.at(empty).totalSize, 0u) << categoryLabel(empty);
    }
    // Largest first, and without the 70 and 80 MiB files outside the tree that links lead to.
    ASSERT_EQ(results->largeFiles.size(), 2u);
    EXPECT_EQ(results->largeFiles[0].path, tree.pathOf("data/huge.img"));
    EXPECT_EQ(results->largeFiles[1].path, tree.pathOf("data/movie.bin"));
    EXPECT_EQ(results->unreadableFolders, 0u);
    EXPECT_EQ(state.statusText(), "Scan complete!");
}

TEST(ScanTotalsTest, ABindMountOfTheSameDeviceIsAMountPointWithZeroTotals) {
    FixtureTree tree;
    tree.file("real/one-mib.bin", mib);
    tree.file("real/inner/small.txt", 10);
    tree.folder("bound");
    tree.folder("nested/self");
    // Declared after `tree`, so its destructor runs before the tree's.
    ScopedMount bound(tree.pathOf("bound"), tree.pathOf("real").c_str());
    if (!bound.mounted()) {
        GTEST_SKIP() << "this machine does not allow bind mounts here (needs CAP_SYS_ADMIN)";
    }
    // The tree bound inside itself: entered, it would never end.
    ScopedMount self(tree.pathOf("nested/self"), tree.path().c_str());
    ASSERT_TRUE(self.mounted());
    // What makes this test worth having: with equal device numbers, nothing but the mount table
    // tells the bound folder from an ordinary one.
    ASSERT_EQ(deviceOf(tree.pathOf("bound")), deviceOf(tree.path()));
    ScanState state;
    scanToEnd(state, tree.path());

    EXPECT_EQ(differences(state, accountFor(tree.path())), "");
    // The files under "real", once. Their link count is 1, so entering "bound" would count them
    // again, as hard-link tracking does not cover them.
    EXPECT_EQ(state.progress().bytesScanned, mib + 10);
    EXPECT_EQ(state.progress().filesScanned, 2u);
    for (const char* path : {"bound", "nested"}) {
        const FolderNode* folder = childNamed(*state.results()->root, path);
        ASSERT_NE(folder, nullptr) << path;
        EXPECT_EQ(folder->totalSize, 0u) << path;
        EXPECT_FALSE(folder->unreadable) << path << ": left out on purpose";
    }
    EXPECT_TRUE(childNamed(*state.results()->root, "bound")->children.empty());
    const FolderNode* self_ = childNamed(*childNamed(*state.results()->root, "nested"), "self");
    ASSERT_NE(self_, nullptr);
    EXPECT_TRUE(self_->children.empty());
    EXPECT_EQ(state.results()->unreadableFolders, 0u);
}

TEST(ScanTotalsTest, FoldersThatCannotBeReadAreMarkedCountedAndTheWalkGoesOn) {
    FixtureTree tree;
    tree.file("locked/five-mib.bin", 5 * mib);
    tree.file("locked/inner/more.bin", 10);
    tree.file("list-only/unseen.txt", 1000);
    tree.file("list-only/sub/deeper.txt", 10000);
    tree.file("enter-only/named.txt", 20);
    tree.file("open/seen.txt", 5);
    tree.file("open/deeper/seen-too.txt", 7);
    // The link's target can be examined though not listed, so the link stands as an empty folder
    // and is not a fifth unreadable one.
    tree.symlink("open/link-to-locked", "../locked");
    tree.file("top.txt", 2);
    // The modes come last, as the files could not be created in closed folders. 0000 allows
    // nothing, 0444 lists names without reaching what they name, and 0111 reaches known names
    // without listing them.
    tree.setMode("locked", 0000);
    tree.setMode("list-only", 0444);
    tree.setMode("enter-only", 0111);
    const std::string root = tree.path();

    // Run without privileges because root is not held back by permission bits and would read all
    // three folders.
    expectUnprivilegedScan(root, [&root](ScanState& state, Failures& f) {
        f.expect(state.statusText() == "Scan complete!", "status: " + state.statusText());
        // The account is made in here and not beforehand: made with root's rights, it would expect
        // the files in the closed folders.
        f.text += differences(state, accountFor(root));
        // What the account must come to, written out: the three closed
        // folders and the subfolder of the one that may only be listed.
        const auto results = state.results();
        f.expect(results->unreadableFolders == 4, "count: " + std::to_string(results->unreadableFolders));
        // 5 and 7 bytes under "open" and 2 in top.txt.
        f.expect(state.progress().bytesScanned == 14,
                 "bytes: " + std::to_string(state.progress().bytesScanned));
        for (const char* name : {"locked", "list-only", "enter-only"}) {
            const FolderNode* folder = childNamed(*results->root, name);
            f.expect(folder != nullptr && folder->unreadable && folder->totalSize == 0, name);
        }
        const FolderNode* open = childNamed(*results->root, "open");
        f.expect(open != nullptr && !open->unreadable && open->totalSize == 12, "open");
        f.expect(!results->root->unreadable, "root");
    });
}

// A root can fail in two ways, by refusing to be listed and by not being there. Either way a tree
// is still published, with the marked root alone counted as unreadable.
TEST(ScanTotalsTest, ARootThatCannotBeReadIsItselfMarked) {
    FixtureTree tree;
    tree.file("closed/inside.txt", 10);
    tree.setMode("closed", 0000);

    for (const std::string& root : {tree.pathOf("closed"), tree.pathOf("missing")}) {
        expectUnprivilegedScan(root, [&root](ScanState& state, Failures& f) {
            const auto results = state.results();
            f.expect(results->root != nullptr && results->root->unreadable, root + ": root not marked");
            f.expect(results->unreadableFolders == 1, root + ": count");
            f.expect(state.progress().filesScanned == 0, root + ": files");
        });
    }
}

TEST(ScanTotalsTest, NamesKeepEveryByte) {
    FixtureTree tree;
    // The first three differ in one byte that is not valid UTF-8, so replacing such bytes would
    // give them all the same name. The rest hold valid multi-byte text, a character that reverses
    // the direction of writing, the "##" and "###" that Dear ImGui reads as id marks, and control
    // characters.
    const std::vector<std::string> names = {"a\xff",
                                            "a\xfe",
                                            "a\x80",
                                            "caf\xc3\xa9",
                                            "evil\xe2\x80\xaetxt.exe",
                                            "a##b",
                                            "###x",
                                            "tab\tand\nnewline"};
    // Doubles from name to name, 1, 2, 4 up to 128, so two folders mixed up or merged cannot end
    // up with the right size.
    std::uint64_t size = 1;
    for (const std::string& name : names) {
        tree.file(name + "/" + name, size);
        size *= 2;
    }
    ScanState state;
    scanToEnd(state, tree.path());

    EXPECT_EQ(differences(state, accountFor(tree.path())), "");
    // Starts the same doubling again, so the names have to be gone through in the same order.
    size = 1;
    for (const std::string& name : names) {
        const FolderNode* folder = childNamed(*state.results()->root, name);
        ASSERT_NE(folder, nullptr) << testing::PrintToString(name);
        EXPECT_EQ(folder->path(), tree.pathOf(name));
        EXPECT_EQ(folder->totalSize, size);
        size *= 2;
    }
}

// Three sparse files of the largest size a file may have (2^63 - 1 bytes;
// tmpfs allows it, ext4 stops at 16 TiB) sum past 2^64: every total above
// them stays at the largest value instead of wrapping to less than a child.
TEST(ScanTotalsTest, TotalsPastTheLargestValueStayThereInsteadOfWrapping) {
    struct statfs system {};
    if (::statfs("/dev/shm", &system) != 0 || system.f_type != TMPFS_MAGIC) {
        GTEST_SKIP() << "no tmpfs at /dev/shm for files of 2^63 - 1 bytes";
    }
    // Comes before `tree`, so that it is in force when the tree is made and still is when the tree
    // goes.
    const ScopedEnvironment onTmpfs("TMPDIR", "/dev/shm");
    FixtureTree tree;
    constexpr std::uint64_t largestFile = (std::uint64_t{1} << 63) - 1;
    // Two of the files make 2^64 - 2, which still fits; the third, or even the 10 bytes of
    // small.mkv, takes the sum past this value.
    constexpr std::uint64_t largestTotal = ~std::uint64_t{0};
    for (const std::string folder : {"a", "b", "c"}) {
        tree.file(folder + "/huge.mkv", largestFile);
    }
    tree.file("small.mkv", 10);
    // With one thread and with several, since the parts may be added up in another order and the
    // total has to stop at the same value.
    for (const unsigned threads : {1u, 3u}) {
        ScanState state;
        state.startScan(tree.path(), threads);
        waitForEnd(state);

        const auto results = state.results();
        ASSERT_NE(results->root, nullptr);
        const FolderNode& root = *results->root;
        EXPECT_EQ(root.totalSize, largestTotal) << threads;
        // The number of files is far from any limit and stays exact while the bytes do not.
        EXPECT_EQ(root.fileCount, 4u) << threads;
        EXPECT_EQ(root.categorySize[static_cast<int>(CategoryId::Media)], largestTotal) << threads;
        for (const std::string folder : {"a", "b", "c"}) {
            const FolderNode* child = childNamed(root, folder);
            ASSERT_NE(child, nullptr) << folder;
            // A folder below the overflow keeps its exact size; only the sums above it are held at
            // the largest value.
            EXPECT_EQ(child->totalSize, largestFile) << folder;
        }
        expectWellFormed(root);
        EXPECT_EQ(results->categories.at(CategoryId::Media).totalSize, largestTotal) << threads;
        EXPECT_EQ(results->categories.at(CategoryId::Media).fileCount, 4u) << threads;
        ASSERT_EQ(results->largeFiles.size(), 3u) << threads;
        EXPECT_EQ(results->largeFiles[0].size, largestFile) << threads;
        const ScanProgress progress = state.progress();
        EXPECT_EQ(progress.bytesScanned, largestTotal) << threads;
        EXPECT_EQ(progress.filesScanned, 4u) << threads;
        EXPECT_EQ(progress.statusText, "Scan complete!") << threads;
    }
}

} // namespace
