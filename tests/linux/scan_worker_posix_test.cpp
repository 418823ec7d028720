// The scan on what only Linux has: special files, mounts, permissions that
// bind an unprivileged user, PATH_MAX, process limits, symbolic links of
// every kind.
#include "fixture_tree.h"
#include "scan_helpers.h"

#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/limits.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace scan_helpers;

// Runs `check` in a child process as the unprivileged user "nobody" when this
// process runs as root (permissions do not hold for root), or in this process
// otherwise. `check` returns its failures as text, empty when all held. No
// value when the privileges could not be dropped.
std::optional<std::string> runUnprivileged(const std::function<std::string()>& check) {
    if (::geteuid() != 0) {
        return check();
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        return std::nullopt;
    }
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    int channel[2];
    if (::pipe(channel) != 0) {
        return std::nullopt;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
            ::_exit(77);
        }
        const std::string failures = check();
        const bool written =
            ::write(channel[1], failures.data(), failures.size()) == static_cast<ssize_t>(failures.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    std::string failures;
    char buffer[4096];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        failures.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failures += "the unprivileged child failed with status " + std::to_string(status);
    }
    return failures;
}

// Collects failures inside a child process, where gtest assertions would be lost.
struct Failures {
    std::string text;
    void expect(bool condition, const std::string& what) {
        if (!condition) {
            text += what + "\n";
        }
    }
};

TEST(ScanWorkerTest, LinksToFoldersAreEmptyFoldersAndLinksToFilesCountTheirTarget) {
    FixtureTree tree;
    tree.file("real/file.txt", 1000);
    tree.symlink("to-folder", "real");
    tree.symlink("to-file.txt", "real/file.txt");
    tree.symlink("dangling", "does-not-exist");
    tree.symlink("loop-a", "loop-b");
    tree.symlink("loop-b", "loop-a");
    tree.symlink("real/to-itself", ".");
    tree.symlink("to-root", "/");
    ScanState state;
    scanToEnd(state, tree.path());

    EXPECT_EQ(statusOf(state), "Scan complete!");
    EXPECT_EQ(state.filesScanned, 2u);
    EXPECT_EQ(state.bytesScanned, 2000u);
    for (const auto* name : {"to-folder", "to-root"}) {
        const FolderNode* link = childNamed(*state.results()->root, name);
        ASSERT_NE(link, nullptr) << name;
        EXPECT_EQ(link->totalSize, 0u);
        EXPECT_TRUE(link->children.empty());
    }
    const FolderNode* real = childNamed(*state.results()->root, "real");
    EXPECT_EQ(real->totalSize, 1000u);
    ASSERT_EQ(real->children.size(), 1u);
    EXPECT_EQ(real->children[0]->name, "to-itself");
    EXPECT_TRUE(real->children[0]->children.empty());
    EXPECT_EQ(childNamed(*state.results()->root, "dangling"), nullptr);
    expectConsistentTotals(state);
}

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
    EXPECT_EQ(state.filesScanned, 1u);
    EXPECT_EQ(state.bytesScanned, 7u);
    EXPECT_TRUE(state.results()->root->children.empty());
}

TEST(ScanWorkerTest, MountPointsAreFoldersWithZeroTotalsAndAreNotEntered) {
    FixtureTree tree;
    tree.folder("mnt");
    tree.file("outside.txt", 3);
    if (::mount("quarvel-test", tree.pathOf("mnt").c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "no privilege to mount a file system here";
    }
    tree.file("mnt/inside.txt", 100);
    tree.folder("mnt/deeper");
    ScanState state;
    scanToEnd(state, tree.path());
    ::umount(tree.pathOf("mnt").c_str());

    const FolderNode* mounted = childNamed(*state.results()->root, "mnt");
    ASSERT_NE(mounted, nullptr);
    EXPECT_EQ(mounted->totalSize, 0u);
    EXPECT_TRUE(mounted->children.empty());
    EXPECT_EQ(state.filesScanned, 1u);
    EXPECT_EQ(state.bytesScanned, 3u);
}

TEST(ScanWorkerTest, PathsLongerThanPathMaxScanInFull) {
    FixtureTree tree;
    const std::string name(200, 'n');
    const std::string deepest = tree.chain("long", name, 25, 1, threshold + 1);
    ASSERT_GT(deepest.size(), static_cast<std::size_t>(PATH_MAX));
    ScanState state;
    scanToEnd(state, tree.path());

    EXPECT_EQ(statusOf(state), "Scan complete!");
    EXPECT_EQ(state.filesScanned, 26u);
    const FolderNode* folder = childNamed(*childNamed(*state.results()->root, "long"), name);
    for (int level = 0; level < 24 && folder != nullptr; ++level) {
        EXPECT_EQ(folder->fileCount, static_cast<std::uint64_t>(26 - level)) << level;
        folder = childNamed(*folder, name);
    }
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->path, deepest);
    EXPECT_EQ(folder->fileCount, 2u);
    ASSERT_EQ(state.results()->largeFiles.size(), 1u);
    EXPECT_EQ(state.results()->largeFiles[0].path, deepest + "/deepest.bin");
    expectWellFormed(*state.results()->root);
}

TEST(ScanWorkerTest, FoldersThatCannotBeOpenedOrEnteredAreSkippedAndTheWalkGoesOn) {
    FixtureTree tree;
    tree.file("locked/hidden.txt", 100);
    tree.file("list-only/unreadable.txt", 1000);
    tree.file("list-only/sub/deeper.txt", 10000);
    tree.file("open/seen.txt", 5);
    tree.file("top.txt", 2);
    tree.setMode("locked", 0000);
    tree.setMode("list-only", 0444);
    const std::string root = tree.path();

    const auto failures = runUnprivileged([&root] {
        Failures f;
        ScanState state;
        scanToEnd(state, root);
        f.expect(statusOf(state) == "Scan complete!", "status: " + statusOf(state));
        f.expect(state.filesScanned == 2, "files: " + std::to_string(state.filesScanned));
        f.expect(state.bytesScanned == 7, "bytes: " + std::to_string(state.bytesScanned));
        const FolderNode* locked = childNamed(*state.results()->root, "locked");
        f.expect(locked != nullptr && locked->totalSize == 0 && locked->children.empty(), "locked folder");
        const FolderNode* listOnly = childNamed(*state.results()->root, "list-only");
        f.expect(listOnly != nullptr && listOnly->totalSize == 0, "list-only folder");
        if (listOnly != nullptr) {
            const FolderNode* sub = childNamed(*listOnly, "sub");
            f.expect(sub != nullptr && sub->totalSize == 0 && sub->children.empty(), "list-only/sub");
        }
        const FolderNode* open = childNamed(*state.results()->root, "open");
        f.expect(open != nullptr && open->totalSize == 5, "open folder");
        return f.text;
    });
    if (!failures) {
        GTEST_SKIP() << "cannot run as an unprivileged user, and root may open every folder";
    }
    EXPECT_EQ(*failures, "");
}

TEST(ScanWorkerTest, AThreadThatCannotStartLeavesNoScanRunningAndSaysSo) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "lowering the thread limit needs a child process that root can move to another user";
    }
    FixtureTree tree;
    const std::string root = tree.path();
    const auto failures = runUnprivileged([&root] {
        Failures f;
        const rlimit none{0, 0};
        if (::setrlimit(RLIMIT_NPROC, &none) != 0) {
            return std::string("setrlimit failed");
        }
        ScanState state;
        state.startScan(root);
        f.expect(!state.scanning, "still scanning");
        f.expect(statusOf(state) == scanThreadFailedText, "status: " + statusOf(state));
        f.expect(state.results()->root == nullptr, "a root was published");
        state.stopScan();
        return f.text;
    });
    if (!failures) {
        GTEST_SKIP() << "cannot run as an unprivileged user, whose thread limit applies";
    }
    EXPECT_EQ(*failures, "");
}

} // namespace
