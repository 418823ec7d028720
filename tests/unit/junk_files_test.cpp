/*
 * Checks the functions that find, measure and empty the junk folders, against real files in a
 * scratch tree. Measuring and emptying walk a folder without following the links inside it or
 * entering other mounts, and emptying also leaves special files and the files in a given
 * FilesInUse. The value of emptyFolder tells whether the location could be worked through, not
 * whether it ended up empty, so the tests look at the disk as well. Some cases need a child
 * process, lesser rights or a mount, which the helpers set up.
 */
#include "fixture_tree.h"
#include "platform/junk_files.h"
#include "process_fixtures.h"
#include "scoped_mount.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// An environment of the test's own, recording the order of the lookups.
struct FakeEnvironment {
    std::map<std::string, std::string> values;
    std::vector<std::string> asked = {};
    EnvironmentLookup lookup() {
        // The lambda holds a pointer to this object, and the text it returns belongs to the map,
        // so the environment must outlive the lookup and its values must stay unchanged. A null
        // pointer means unset, which is not the same as a variable set to an empty text.
        return [this](const char* name) -> const char* {
            asked.emplace_back(name);
            const auto it = values.find(name);
            return it != values.end() ? it->second.c_str() : nullptr;
        };
    }
};

TEST(JunkFilesTest, FolderPathsFollowTheEnvironmentWithTheirFallbacks) {
    struct Case {
        std::map<std::string, std::string> values;
        JunkFolderPaths expected;
    };
    const Case cases[] = {
        {{{"WINDIR", "/w"}, {"TEMP", "/t"}, {"XDG_CACHE_HOME", "/c"}, {"HOME", "/h"}},
         {"/w/Temp", "/t", "/c/thumbnails", "/var/cache/apt/archives"}},
        {{{"HOME", "/h"}}, {"/var/tmp", "/tmp", "/h/.cache/thumbnails", "/var/cache/apt/archives"}},
        // A set variable is used as it is, even empty; an empty XDG_CACHE_HOME counts as unset.
        {{{"WINDIR", ""}, {"TEMP", ""}, {"XDG_CACHE_HOME", ""}, {"HOME", "/h"}},
         {"/Temp", "", "/h/.cache/thumbnails", "/var/cache/apt/archives"}},
    };
    for (const Case& c : cases) {
        FakeEnvironment environment{.values = c.values};
        const JunkFolderPaths paths = junkFolderPaths(environment.lookup());
        EXPECT_EQ(paths.windowsTemp, c.expected.windowsTemp);
        EXPECT_EQ(paths.userTemp, c.expected.userTemp);
        EXPECT_EQ(paths.prefetch, c.expected.prefetch);
        EXPECT_EQ(paths.updateDownloads, c.expected.updateDownloads);
        // Stops the test before the vector is indexed, since reading past its end would be
        // undefined.
        ASSERT_GE(environment.asked.size(), 2u);
        EXPECT_EQ(environment.asked[0], "WINDIR");
        EXPECT_EQ(environment.asked[1], "TEMP");
    }
}

// A location with regular files, a folder, and entries that are not files.
struct Location {
    // Must stay the first member: members are initialised in the order of their declaration, and
    // the two folders below are made in this tree.
    FixtureTree scratch;
    std::string top = scratch.folder("location");
    std::string outside = scratch.folder("outside");
    Location() {
        scratch.file("location/a.tmp", 1536);
        scratch.file("location/deep/er/b.log", 100);
        scratch.file("outside/keep.txt", 5000);
        fs::create_directory_symlink(outside, top + "/link-to-outside");
        fs::create_symlink(outside + "/keep.txt", top + "/link-to-file");
        fs::create_symlink(scratch.pathOf("nowhere"), top + "/dangling");
    }
};

TEST(JunkFilesTest, MeasuringCountsRegularFilesWithoutFollowingLinks) {
    Location location;
    // 1536 + 100 = 1636. The 5000 bytes that two of the links lead to do not count.
    EXPECT_EQ(measureFolderContents(location.top), 1636u);
}

TEST(JunkFilesTest, MeasuringAMissingFolderOrAFileGivesZero) {
    FixtureTree scratch;
    // Zero also stands for a path that cannot be walked, so the size alone does not tell a missing
    // folder from an empty one.
    EXPECT_EQ(measureFolderContents(scratch.pathOf("missing")), 0u);
    EXPECT_EQ(measureFolderContents(scratch.file("plain", 10)), 0u);
    EXPECT_EQ(measureFolderContents(scratch.folder("empty")), 0u);
}

TEST(JunkFilesTest, EmptyingRemovesEverythingInsideButNotTheFolderNorLinkTargets) {
    Location location;
    // An empty second argument means that no file counts as in use, so nothing is held back on
    // that account.
    EXPECT_TRUE(emptyFolder(location.top, {}));
    EXPECT_TRUE(fs::is_directory(location.top));
    EXPECT_TRUE(fs::is_empty(location.top));
    EXPECT_TRUE(fs::exists(location.outside + "/keep.txt"));
    EXPECT_EQ(fs::file_size(location.outside + "/keep.txt"), 5000u);
}

TEST(JunkFilesTest, EmptyingAFolderThatCannotBeOpenedFails) {
    FixtureTree scratch;
    EXPECT_FALSE(emptyFolder(scratch.pathOf("missing"), {}));
    const std::string file = scratch.file("plain", 10);
    EXPECT_FALSE(emptyFolder(file, {}));
    EXPECT_TRUE(fs::exists(file));
}

TEST(JunkFilesTest, TheTopFolderMayBeALinkToTheLocation) {
    Location location;
    const std::string link = location.scratch.pathOf("temp-link");
    fs::create_directory_symlink(location.top, link);
    // Only the path handed in is followed when it is a link; links met further inside are removed
    // or skipped as links. The link to the location itself also stays.
    EXPECT_EQ(measureFolderContents(link), 1636u);
    EXPECT_TRUE(emptyFolder(link, {}));
    EXPECT_TRUE(fs::is_empty(location.top));
    EXPECT_TRUE(fs::is_symlink(link));
}

void makeSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // copy() writes no terminating zero. The structure starts out zeroed and the last byte is left
    // alone, so the path still ends properly.
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    // bind() is what creates the socket's file, and closing the descriptor leaves that file in
    // place. A failed ASSERT returns from this helper only; the test that called it goes on.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << path;
    close(fd);
}

TEST(JunkFilesTest, SocketsFifosAndDeviceNodesStayWithTheFoldersHoldingThem) {
    FixtureTree scratch;
    const std::string top = scratch.folder("l");
    scratch.file("l/gone.tmp", 10);
    scratch.file("l/pipe-here/gone-too", 10);
    ASSERT_EQ(mkfifo((top + "/pipe-here/fifo").c_str(), 0600), 0);
    scratch.folder("l/socket-here");
    makeSocket(top + "/socket-here/s");
    scratch.folder("l/device-here");
    // Making a device node usually needs root. Where it is refused the folder stays empty, and the
    // end of the test expects it to be removed like any other.
    const bool device = mknod((top + "/device-here/null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;

    // The two regular files of 10 bytes each; the pipe, the socket and the device add nothing.
    EXPECT_EQ(measureFolderContents(top), 20u);
    // True although entries remain: special files that are left behind do not count as a failure.
    EXPECT_TRUE(emptyFolder(top, {}));

    EXPECT_FALSE(fs::exists(top + "/gone.tmp"));
    EXPECT_FALSE(fs::exists(top + "/pipe-here/gone-too"));
    EXPECT_TRUE(fs::is_fifo(top + "/pipe-here/fifo"));
    EXPECT_TRUE(fs::is_socket(top + "/socket-here/s"));
    if (device) {
        EXPECT_TRUE(fs::is_character_file(top + "/device-here/null"));
    } else {
        EXPECT_FALSE(fs::exists(top + "/device-here")) << "an empty folder is removed";
    }
}

TEST(JunkFilesTest, FilesInUseStayWithTheFoldersHoldingThemAndEverythingElseGoes) {
    FixtureTree scratch;
    const std::string top = scratch.folder("l");
    const std::string open = scratch.file("l/a/open.db", 10);
    const std::string mapped = scratch.file("l/b/c/mapped.so", 10);
    scratch.file("l/a/other", 10);
    scratch.file("l/b/other", 10);
    scratch.file("l/d/other", 10);
    const std::string hardLink = top + "/d/same-as-open";
    fs::create_hard_link(open, hardLink);

    ChildHoldingFile openByChild(open, ChildHoldingFile::Hold::Open);
    ChildHoldingFile mappedByChild(mapped, ChildHoldingFile::Hold::Mapped);
    // The list is a snapshot, so it has to be taken while both children hold their files.
    // emptyFolder is handed this list and both children stay alive until the end of the test.
    const FilesInUse inUse = findFilesInUse();
    EXPECT_TRUE(emptyFolder(top, inUse));

    EXPECT_TRUE(fs::exists(open));
    EXPECT_TRUE(fs::exists(mapped));
    // The link lies in another folder under another name, so comparing paths would miss it; a file
    // in use has to be recognised by its identity.
    EXPECT_TRUE(fs::exists(hardLink)) << "another name of a file in use is the same file";
    EXPECT_FALSE(fs::exists(top + "/a/other"));
    EXPECT_FALSE(fs::exists(top + "/b/other"));
    EXPECT_FALSE(fs::exists(top + "/d/other"));
}

// Runs `check` where folders can be closed to it: as root, in a child process
// that has become the unprivileged user "nobody". True when it returned true.
bool withoutRootRights(const std::function<bool()>& check) {
    if (geteuid() != 0) {
        return check();
    }
    // Giving up root cannot be undone, so it happens in a child and the test process keeps its
    // rights. Only the exit code comes back, which is why the check returns a bool: a failed
    // EXPECT inside the child would be lost to the parent.
    const pid_t child = fork();
    if (child == 0) {
        // The group has to change first, because after setuid the process no longer has the right
        // to change it.
        const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
        // _exit leaves without running the exit handlers or flushing the output buffers that the
        // child copied from the test process.
        _exit(dropped && check() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child that was ended by a signal counts as a failed check.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(JunkFilesTest, FoldersThatMayNotBeListedCountAsEmpty) {
    FixtureTree scratch;
    // The user "nobody" must be able to pass through the scratch folder to reach what lies below
    // it.
    fs::permissions(scratch.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const std::string top = scratch.folder("l");
    scratch.file("l/file", 10);
    scratch.file("l/sub/file", 20);
    const std::string secret = scratch.file("l/locked/secret", 40);
    // Deleting an entry takes write permission on the folder that holds it, so "l" and "sub" are
    // opened to everyone while "locked" stays with its owner.
    fs::permissions(top, fs::perms::all);
    fs::permissions(top + "/sub", fs::perms::all);
    fs::permissions(top + "/locked", fs::perms::owner_all);

    EXPECT_TRUE(withoutRootRights(
        [&] { return measureFolderContents(top) == 30 && measureFolderContents(top + "/locked") == 0; }));
    EXPECT_TRUE(withoutRootRights([&] { return emptyFolder(top + "/locked", {}); }))
        << "listed as empty, so the location is done with";
    EXPECT_TRUE(fs::exists(secret));
    // The files of 10 and 20 bytes go, and "sub" with them. The locked folder cannot be listed, so
    // its file stays and the folder with it, yet the call still succeeds.
    EXPECT_TRUE(withoutRootRights([&] { return emptyFolder(top, {}); }));
    EXPECT_FALSE(fs::exists(top + "/file"));
    EXPECT_FALSE(fs::exists(top + "/sub"));
    EXPECT_TRUE(fs::exists(secret));
}

TEST(JunkFilesTest, NestedMountsAreNeitherMeasuredNorEmptied) {
    FixtureTree scratch;
    const std::string top = scratch.folder("l");
    scratch.file("l/outside", 100);
    const std::string tmpfsPoint = scratch.folder("l/tmpfs");
    const std::string bindPoint = scratch.folder("l/bound");
    scratch.file("elsewhere/precious", 1000);
    // Both mounts are declared after the scratch tree and so are destroyed before it.
    ScopedMount tmpfs(tmpfsPoint);
    if (!tmpfs.mounted()) {
        GTEST_SKIP() << "this machine does not allow mounting a tmpfs (needs CAP_SYS_ADMIN)";
    }
    // A bind mount of the same filesystem has the same device number as the folder around it, so
    // comparing device numbers alone would not notice it.
    ScopedMount bound(bindPoint, scratch.pathOf("elsewhere").c_str());
    ASSERT_TRUE(bound.mounted());
    // Written after the mount, so that the file lies in the tmpfs and not in the folder hidden
    // beneath it.
    scratch.file("l/tmpfs/inside", 1000);

    EXPECT_EQ(measureFolderContents(top), 100u);
    EXPECT_TRUE(emptyFolder(top, {}));
    EXPECT_FALSE(fs::exists(top + "/outside"));
    EXPECT_TRUE(fs::exists(top + "/tmpfs/inside"));
    EXPECT_TRUE(fs::exists(top + "/bound/precious")) << "a bind mount of the same filesystem is a mount too";
    EXPECT_TRUE(fs::exists(scratch.pathOf("elsewhere/precious")));
}

TEST(JunkFilesTest, TheRootHomeAndTopLevelSystemFoldersAreProtectedWhateverTheirName) {
    FixtureTree scratch;
    const std::string home = scratch.folder("home");
    ScopedEnvironment homeVariable("HOME", home);
    fs::create_directory_symlink("/", scratch.pathOf("root-link"));
    fs::create_directory_symlink(home, scratch.pathOf("home-link"));
    // Different spellings and links lead to the same few folders, so the answer has to depend on
    // where a path ends up and not on its text.
    for (const std::string& path :
         {std::string("/"), std::string("//"), std::string("/usr/.."), std::string("/usr"),
          std::string("/var/"), std::string("/etc"), std::string("/proc"), scratch.pathOf("root-link"), home,
          scratch.pathOf("home-link"), home + "/."}) {
        EXPECT_TRUE(isProtectedFolder(path)) << path;
    }
    // Protection covers the folder itself and not what lies below it: "/var" is refused above,
    // while "/var/tmp" may be emptied. The scratch folder is not protected either, although it
    // holds the home folder.
    for (const std::string& path : {scratch.path(), scratch.folder("home/cache"), scratch.pathOf("missing"),
                                    std::string("/var/tmp"), std::string("/var/cache/apt/archives")}) {
        EXPECT_FALSE(isProtectedFolder(path)) << path;
    }
}

TEST(JunkFilesTest, AProtectedFolderIsNeverEmptied) {
    FixtureTree scratch;
    const std::string home = scratch.folder("home");
    const std::string kept = scratch.file("home/notes.txt", 10);
    ScopedEnvironment homeVariable("HOME", home);
    fs::create_directory_symlink(home, scratch.pathOf("temp"));

    EXPECT_EQ(measureFolderContents(scratch.pathOf("temp")), 10u) << "it is measured as usual";
    // The path is called "temp" but leads to the home folder, so emptying is refused before
    // anything is deleted, just as it is for the direct path.
    EXPECT_FALSE(emptyFolder(scratch.pathOf("temp"), {}));
    EXPECT_FALSE(emptyFolder(home, {}));
    EXPECT_TRUE(fs::exists(kept));
}

} // namespace
