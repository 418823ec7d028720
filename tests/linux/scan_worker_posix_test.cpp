// The scan on what POSIX systems alone have or show: special files, mount
// points, paths beyond PATH_MAX, links to the root and link loops, folders
// closed to an unprivileged user, a thread limit, a small limit of open files,
// and trees deeper than a Windows path can reach.
#include "fixture_tree.h"
#include "scan_helpers.h"
#include "scoped_mount.h"
#include "unprivileged.h"
#include "unprivileged_scan.h"

#include <cstdint>
#include <dirent.h>
#include <gtest/gtest.h>
#include <linux/limits.h>
#include <memory>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace scan_helpers;

// One thousand bytes stand in real/file.txt, and three kinds of links lead to it or round it.
// Counting through any of them would give more than one file or more than 1000 bytes, so the
// totals alone show whether a link was followed.
TEST(ScanWorkerTest, LinksToFoldersAreEmptyFoldersAndLinksToFilesCountNothing) {
    FixtureTree tree;
    tree.file("real/file.txt", 1000);
    tree.symlink("to-folder", "real");
    tree.symlink("to-file.txt", "real/file.txt");
    tree.symlink("dangling", "does-not-exist");
    tree.symlink("loop-a", "loop-b");
    tree.symlink("loop-b", "loop-a");
    // Leads back to the folder it stands in, so a walk that followed it would go down
    // real/to-itself/to-itself without end.
    tree.symlink("real/to-itself", ".");
    // Following this one would leave the fixture and walk the whole machine.
    tree.symlink("to-root", "/");
    ScanState state;
    scanToEnd(state, tree.path());

    EXPECT_EQ(statusOf(state), "Scan complete!");
    EXPECT_EQ(state.progress().filesScanned, 1u) << "the file once, by its own name";
    EXPECT_EQ(state.progress().bytesScanned, 1000u);
    EXPECT_EQ(state.results()->categories.at(CategoryId::Document).fileCount, 1u);
    for (const auto* name : {"to-folder", "to-root"}) {
        const FolderNode* link = childNamed(*state.results()->root, name);
        ASSERT_NE(link, nullptr) << name;
        EXPECT_EQ(link->totalSize, 0u);
        EXPECT_TRUE(link->children.empty());
        EXPECT_EQ(link->kind, FolderKind::Link) << name;
    }
    const FolderNode* real = childNamed(*state.results()->root, "real");
    EXPECT_EQ(real->totalSize, 1000u);
    EXPECT_EQ(real->kind, FolderKind::Folder);
    // An ASSERT, because the lines after it index children[0].
    ASSERT_EQ(real->children.size(), 1u);
    EXPECT_EQ(real->children[0]->name, "to-itself");
    EXPECT_TRUE(real->children[0]->children.empty());
    EXPECT_EQ(real->children[0]->kind, FolderKind::Link);
    EXPECT_EQ(childNamed(*state.results()->root, "dangling"), nullptr);
    expectConsistentTotals(state);
}

// Opening a pipe for reading waits until someone opens it for writing, so a scan that opened this
// one would hang here and not merely count wrong.
TEST(ScanWorkerTest, SpecialFilesAreNeverOpenedAndCountNothing) {
    FixtureTree tree;
    tree.fifo("pipe");
    tree.socket("sock");
    tree.symlink("to-pipe", "pipe");
    tree.file("plain.txt", 7);
    // Needs the privilege to make device nodes; without it the other kinds still stand.
    ::mknod(tree.pathOf("null-device").c_str(), S_IFCHR | 0666, ::makedev(1, 3));
    ScanState state;
    scanToEnd(state, tree.path());

    EXPECT_EQ(statusOf(state), "Scan complete!");
    EXPECT_EQ(state.progress().filesScanned, 1u);
    EXPECT_EQ(state.progress().bytesScanned, 7u);
    // Children are folders, so neither the special files nor the link to the pipe may leave a node
    // behind.
    EXPECT_TRUE(state.results()->root->children.empty());
}

TEST(ScanWorkerTest, MountPointsAreFoldersWithZeroTotalsAndAreNotEntered) {
    FixtureTree tree;
    tree.folder("mnt");
    tree.file("outside.txt", 3);
    if (::mount("quarvel-test", tree.pathOf("mnt").c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "no privilege to mount a file system here";
    }
    // Written after the mount, so both entries live in the tmpfs and not in the folder beneath it.
    // Entering the mount would give 2 files and 103 bytes in place of 1 and 3.
    tree.file("mnt/inside.txt", 100);
    tree.folder("mnt/deeper");
    ScanState state;
    // The scan must end before the unmount, and the unmount comes before the checks, since a
    // failing ASSERT returns from the test and would leave the mount behind.
    scanToEnd(state, tree.path());
    ::umount(tree.pathOf("mnt").c_str());

    const FolderNode* mounted = childNamed(*state.results()->root, "mnt");
    ASSERT_NE(mounted, nullptr);
    EXPECT_EQ(mounted->totalSize, 0u);
    EXPECT_TRUE(mounted->children.empty());
    EXPECT_FALSE(mounted->unreadable) << "left out on purpose, not for want of rights";
    EXPECT_EQ(state.results()->unreadableFolders, 0u);
    EXPECT_EQ(state.progress().filesScanned, 1u);
    EXPECT_EQ(state.progress().bytesScanned, 3u);
}

// A bind mount shares its device with the folder it sits in: only the
// mount tells it apart.
TEST(ScanWorkerTest, AFolderWhereAnotherFileSystemIsMountedIsMarkedSoAndAPlainOneIsNot) {
    FixtureTree tree;
    tree.file("source/inside.txt", 100);
    tree.folder("tmpfs");
    tree.folder("bound");
    tree.folder("plain/empty");
    // Both mounts are declared after the tree and so are destroyed before it, also when the skip
    // below returns early with just one of them in place.
    const ScopedMount tmpfs(tree.pathOf("tmpfs"));
    const ScopedMount bound(tree.pathOf("bound"), tree.pathOf("source").c_str());
    if (!tmpfs.mounted() || !bound.mounted()) {
        GTEST_SKIP() << "no privilege to mount a file system here";
    }
    ScanState state;
    scanToEnd(state, tree.path());

    const FolderNode& root = *state.results()->root;
    for (const char* name : {"tmpfs", "bound"}) {
        const FolderNode* mounted = childNamed(root, name);
        ASSERT_NE(mounted, nullptr) << name;
        EXPECT_EQ(mounted->kind, FolderKind::OtherFileSystem) << name;
        EXPECT_FALSE(mounted->unreadable) << name;
        // For "bound" this also guards against counting twice: its 100 bytes are those of
        // source/inside.txt, which the scan already meets under "source".
        EXPECT_EQ(mounted->totalSize, 0u) << name;
    }
    for (const char* name : {"source", "plain"}) {
        ASSERT_NE(childNamed(root, name), nullptr) << name;
        EXPECT_EQ(childNamed(root, name)->kind, FolderKind::Folder) << name;
    }
    // A folder with nothing in it looks much like a mount that was not entered, as both have zero
    // totals and no children. The kind is what separates them.
    EXPECT_EQ(childNamed(*childNamed(root, "plain"), "empty")->kind, FolderKind::Folder);
    EXPECT_EQ(root.kind, FolderKind::Folder);
}

TEST(ScanWorkerTest, PathsLongerThanPathMaxScanInFull) {
    FixtureTree tree;
    const std::string name(200, 'n');
    // 25 names of 200 characters, each with its slash, make 5025 characters, above the 4096 of
    // PATH_MAX. The last file is one byte over the threshold, so it alone is expected among the
    // large files.
    const std::string deepest = tree.chain("long", name, 25, 1, threshold + 1);
    ASSERT_GT(deepest.size(), static_cast<std::size_t>(PATH_MAX));
    ScanState state;
    scanToEnd(state, tree.path());

    EXPECT_EQ(statusOf(state), "Scan complete!");
    EXPECT_EQ(state.progress().filesScanned, 26u);
    const FolderNode* folder = childNamed(*childNamed(*state.results()->root, "long"), name);
    // Each level holds one file, and the last folder holds deepest.bin besides. The first folder
    // therefore counts 26 and each step down one fewer, to 3 at level 23; the step after that
    // reaches the 25th folder, which counts 2.
    for (int level = 0; level < 24 && folder != nullptr; ++level) {
        EXPECT_EQ(folder->fileCount, static_cast<std::uint64_t>(26 - level)) << level;
        folder = childNamed(*folder, name);
    }
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->path(), deepest);
    EXPECT_EQ(folder->fileCount, 2u);
    ASSERT_EQ(state.results()->largeFiles.size(), 1u);
    EXPECT_EQ(state.results()->largeFiles[0].path, deepest + "/deepest.bin");
    expectWellFormed(state);
}

// At this depth, any step that recursed once per folder, in the walk, the totals or the freeing of
// the nodes, could run out of stack.
TEST(ScanWorkerTest, AHundredThousandNestedFoldersScanAndAreFreed) {
    constexpr int depth = 100000;
    FixtureTree tree;
    tree.chain("deep", "d", depth, 0, threshold + 1);
    ScanState state;
    scanToEnd(state, tree.path());

    std::weak_ptr<FolderNode> kept;
    {
        // This shared hold on the results ends with the block. Kept any longer, it would keep the
        // tree alive and the weak pointer could not expire.
        const auto results = state.results();
        ASSERT_EQ(results->largeFiles.size(), 1u);
        const FolderNode* folder = childNamed(*results->root, "deep");
        int level = 0;
        // The loop ends with folder null, one step past the deepest, so the checks on the deepest
        // folder have to be made inside it.
        while (folder != nullptr && (folder = childNamed(*folder, "d")) != nullptr) {
            ++level;
            if (level == depth) {
                EXPECT_EQ(folder->fileCount, 1u);
                EXPECT_EQ(folder->path() + "/",
                          results->largeFiles[0].path.substr(0, results->largeFiles[0].path.rfind('/') + 1));
            }
        }
        EXPECT_EQ(level, depth);
        EXPECT_EQ(results->root->fileCount, 1u);
        kept = results->root;
    }
    state.resetResults();
    // The tree may still be in the middle of being freed when resetResults returns, so expiry is
    // checked only after this wait.
    state.waitForReleases();
    EXPECT_TRUE(kept.expired());
}

// Lowers the soft limit on open descriptors for as long as it lives.
class LowOpenFileLimit {
  public:
    explicit LowOpenFileLimit(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &saved);
        // Only the soft limit is lowered. The hard one stays as it was, because an unprivileged
        // process could not raise it again, and the destructor could then not restore the soft
        // limit.
        const rlimit low{soft, saved.rlim_max};
        ::setrlimit(RLIMIT_NOFILE, &low);
    }
    ~LowOpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved); }
    // A copy would put the old limit back when it died, while the first object was still meant to
    // hold it down.
    LowOpenFileLimit(const LowOpenFileLimit&) = delete;
    LowOpenFileLimit& operator=(const LowOpenFileLimit&) = delete;

  private:
    rlimit saved{};
};

// The name the file system lists first in `folder`.
std::string firstListed(const std::string& folder) {
    // Stays empty when the folder cannot be opened or lists nothing but "." and "..".
    std::string first;
    DIR* listing = ::opendir(folder.c_str());
    while (const dirent* entry = listing != nullptr ? ::readdir(listing) : nullptr) {
        // The name is copied out, as the entry belongs to the listing and is gone once that is
        // closed.
        if (std::string name = entry->d_name; name != "." && name != "..") {
            first = std::move(name);
            break;
        }
    }
    if (listing != nullptr) {
        ::closedir(listing);
    }
    return first;
}

TEST(ScanWorkerTest, ADeepTreeIsScannedWholeUnderASmallLimitOfOpenFiles) {
    // At every level the walk goes on down the subfolder listed first while
    // its two siblings, each with a file, wait: one folder held open per level.
    constexpr int depth = 300;
    FixtureTree tree;
    std::string level;
    for (int i = 0; i < depth; ++i) {
        for (const char* name : {"a", "b", "c"}) {
            tree.folder(level + name);
        }
        // Asked only when all three subfolders exist, since a new entry can change the order. The
        // files made next go inside the siblings, so they leave this listing as it is.
        const std::string down = firstListed(tree.pathOf(level.empty() ? "." : level));
        for (const char* name : {"a", "b", "c"}) {
            if (name != down) {
                tree.file(level + name + "/f.txt", 1000);
            }
        }
        level += down + "/";
    }
    // Far below the 300 levels, so a walk that kept one descriptor per level would run out and
    // report unreadable folders. It is set after the tree is built and lifted before the tree is
    // destroyed.
    const LowOpenFileLimit limit(64);
    for (const unsigned threads : {1u, 2u}) {
        ScanState state;
        state.startScan(tree.path(), threads);
        waitForEnd(state);
        EXPECT_EQ(state.results()->unreadableFolders, 0u) << threads;
        // Two files of 1000 bytes at each of 300 levels: 600 files and 600000 bytes.
        EXPECT_EQ(state.progress().filesScanned, 2u * depth) << threads;
        EXPECT_EQ(state.results()->root->totalSize, 2000u * depth) << threads;
    }
}

TEST(ScanWorkerTest, FoldersThatCannotBeOpenedOrEnteredAreSkippedAndTheWalkGoesOn) {
    FixtureTree tree;
    tree.file("locked/hidden.txt", 100);
    // The sizes differ by powers of ten so that a wrong byte total names its file: 107 in place of
    // 7 would mean that locked/hidden.txt was counted.
    tree.file("list-only/unreadable.txt", 1000);
    tree.file("list-only/sub/deeper.txt", 10000);
    tree.file("open/seen.txt", 5);
    tree.file("top.txt", 2);
    tree.setMode("locked", 0000);
    // Read without search permission: the names in the folder can be listed, but nothing in it can
    // be opened or have its size read. So "sub" is still expected as a node, with nothing under
    // it.
    tree.setMode("list-only", 0444);

    // The checks run inside runUnprivileged, and only the text in f comes back to the test. They
    // note failures there and guard each pointer themselves, having no ASSERT to stop at.
    expectUnprivilegedScan(tree.path(), [](ScanState& state, Failures& f) {
        f.expect(statusOf(state) == "Scan complete!", "status: " + statusOf(state));
        f.expect(state.progress().filesScanned == 2,
                 "files: " + std::to_string(state.progress().filesScanned));
        f.expect(state.progress().bytesScanned == 7,
                 "bytes: " + std::to_string(state.progress().bytesScanned));
        const FolderNode* locked = childNamed(*state.results()->root, "locked");
        f.expect(locked != nullptr && locked->totalSize == 0 && locked->children.empty(), "locked folder");
        f.expect(locked != nullptr && locked->unreadable && locked->kind == FolderKind::Folder,
                 "locked: an unreadable folder, neither a link nor a mount");
        const FolderNode* listOnly = childNamed(*state.results()->root, "list-only");
        f.expect(listOnly != nullptr && listOnly->totalSize == 0, "list-only folder");
        if (listOnly != nullptr) {
            const FolderNode* sub = childNamed(*listOnly, "sub");
            f.expect(sub != nullptr && sub->totalSize == 0 && sub->children.empty(), "list-only/sub");
        }
        const FolderNode* open = childNamed(*state.results()->root, "open");
        f.expect(open != nullptr && open->totalSize == 5, "open folder");
    });
}

TEST(ScanWorkerTest, AThreadThatCannotStartLeavesNoScanRunningAndSaysSo) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "lowering the thread limit needs a child process that root can move to another user";
    }
    FixtureTree tree;
    const std::string root = tree.path();
    const auto failures = runUnprivileged([&root] {
        Failures f;
        // With both limits at zero the user can start no further thread, while the one already
        // running goes on. It must be set before startScan.
        const rlimit none{0, 0};
        if (::setrlimit(RLIMIT_NPROC, &none) != 0) {
            // Text that is not empty fails the test, whereas a missing result skips it. The type
            // is spelled out because both returns of the lambda must agree with f.text.
            return std::string("setrlimit failed");
        }
        ScanState state;
        state.startScan(root);
        // Checked with no wait in between: the failure must be settled by the time startScan
        // returns, as no scan thread exists to report it later.
        f.expect(!state.scanning, "still scanning");
        f.expect(statusOf(state) == scanThreadFailedText, "status: " + statusOf(state));
        f.expect(state.results()->root == nullptr, "a root was published");
        // Stopping must also return when no scan thread was ever started.
        state.stopScan();
        return f.text;
    });
    if (!failures) {
        GTEST_SKIP() << "cannot run as an unprivileged user, whose thread limit applies";
    }
    EXPECT_EQ(*failures, "");
}

} // namespace
