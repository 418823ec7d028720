#include "fixture_tree.h"
#include "platform/junk_files.h"
#include "process_fixtures.h"
#include "scoped_environment.h"
#include "scoped_mount.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <map>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A pass as it would run two days from now, when every entry the fixtures
// make is old; entries meant to be recent are touched to within its last day.
CleaningContext twoDaysLater(FilesInUse inUse = {}) {
    return {.inUse = std::move(inUse), .now = std::chrono::system_clock::now() + 48h};
}

// Sets the access and modification times of `path`, not following a link.
void touch(const std::string& path, std::chrono::system_clock::time_point accessed,
           std::chrono::system_clock::time_point modified) {
    const auto toTimespec = [](std::chrono::system_clock::time_point time) {
        const auto since = time.time_since_epoch();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
        return timespec{.tv_sec = seconds.count(),
                        .tv_nsec =
                            std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count()};
    };
    const timespec times[2] = {toTimespec(accessed), toTimespec(modified)};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// An environment of the test's own, recording the order of the lookups.
struct FakeEnvironment {
    std::map<std::string, std::string> values;
    std::vector<std::string> asked = {};
    EnvironmentLookup lookup() {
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
        // A value that is not an absolute path, empty or relative, counts as unset.
        {{{"WINDIR", ""}, {"TEMP", ""}, {"XDG_CACHE_HOME", ""}, {"HOME", "/h"}},
         {"/var/tmp", "/tmp", "/h/.cache/thumbnails", "/var/cache/apt/archives"}},
        {{{"WINDIR", "w"}, {"TEMP", "."}, {"XDG_CACHE_HOME", "cache"}, {"HOME", "/h"}},
         {"/var/tmp", "/tmp", "/h/.cache/thumbnails", "/var/cache/apt/archives"}},
        // The user's temporary folder is TMPDIR first, then TEMP.
        {{{"TMPDIR", "/td"}, {"TEMP", "/t"}, {"HOME", "/h"}},
         {"/var/tmp", "/td", "/h/.cache/thumbnails", "/var/cache/apt/archives"}},
        {{{"TMPDIR", "td"}, {"TEMP", "/t"}, {"HOME", "/h"}},
         {"/var/tmp", "/t", "/h/.cache/thumbnails", "/var/cache/apt/archives"}},
    };
    for (const Case& c : cases) {
        FakeEnvironment environment{.values = c.values};
        const JunkFolderPaths paths = junkFolderPaths(environment.lookup());
        EXPECT_EQ(paths.windowsTemp, c.expected.windowsTemp);
        EXPECT_EQ(paths.userTemp, c.expected.userTemp);
        EXPECT_EQ(paths.prefetch, c.expected.prefetch);
        EXPECT_EQ(paths.updateDownloads, c.expected.updateDownloads);
        ASSERT_GE(environment.asked.size(), 2u);
        EXPECT_EQ(environment.asked[0], "WINDIR");
        EXPECT_EQ(environment.asked[1], "TEMP");
    }
}

// A location with regular files, a folder, and entries that are not files.
struct Location {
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
    const FolderContents contents = measureFolderContents(location.top, twoDaysLater());
    EXPECT_EQ(contents.bytes, 1636u);
    EXPECT_EQ(contents.kept, KeptEntries{});
}

TEST(JunkFilesTest, MeasuringAMissingFolderOrAFileGivesZero) {
    FixtureTree scratch;
    for (const std::string& path :
         {scratch.pathOf("missing"), scratch.file("plain", 10), scratch.folder("empty")}) {
        const FolderContents contents = measureFolderContents(path, twoDaysLater());
        EXPECT_EQ(contents.bytes, 0u) << path;
        EXPECT_EQ(contents.kept, KeptEntries{}) << path;
    }
}

TEST(JunkFilesTest, EmptyingRemovesEverythingInsideButNotTheFolderNorLinkTargets) {
    Location location;
    EXPECT_TRUE(emptyFolder(location.top, twoDaysLater()));
    EXPECT_TRUE(fs::is_directory(location.top));
    EXPECT_TRUE(fs::is_empty(location.top));
    EXPECT_TRUE(fs::exists(location.outside + "/keep.txt"));
    EXPECT_EQ(fs::file_size(location.outside + "/keep.txt"), 5000u);
}

TEST(JunkFilesTest, EmptyingAFolderThatCannotBeOpenedFails) {
    FixtureTree scratch;
    EXPECT_FALSE(emptyFolder(scratch.pathOf("missing"), twoDaysLater()));
    const std::string file = scratch.file("plain", 10);
    EXPECT_FALSE(emptyFolder(file, twoDaysLater()));
    EXPECT_TRUE(fs::exists(file));
}

TEST(JunkFilesTest, TheTopFolderMayBeALinkToTheLocation) {
    Location location;
    const std::string link = location.scratch.pathOf("temp-link");
    fs::create_directory_symlink(location.top, link);
    EXPECT_EQ(measureFolderContents(link, twoDaysLater()).bytes, 1636u);
    EXPECT_TRUE(emptyFolder(link, twoDaysLater()));
    EXPECT_TRUE(fs::is_empty(location.top));
    EXPECT_TRUE(fs::is_symlink(link));
}

void makeSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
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
    const bool device = mknod((top + "/device-here/null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;

    const FolderContents contents = measureFolderContents(top, twoDaysLater());
    EXPECT_EQ(contents.bytes, 20u);
    EXPECT_EQ(contents.kept, (KeptEntries{.special = device ? 3u : 2u}));
    EXPECT_TRUE(emptyFolder(top, twoDaysLater()));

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
    const CleaningContext context = twoDaysLater(findFilesInUse());
    const FolderContents before = measureFolderContents(top, context);
    EXPECT_EQ(before.bytes, 30u) << "what is in use is not counted";
    EXPECT_EQ(before.kept, (KeptEntries{.filesInUse = 3}));
    EXPECT_TRUE(emptyFolder(top, context));
    EXPECT_EQ(measureFolderContents(top, context).kept, before.kept) << "they stay, and say why";

    EXPECT_TRUE(fs::exists(open));
    EXPECT_TRUE(fs::exists(mapped));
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
    const pid_t child = fork();
    if (child == 0) {
        const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
        _exit(dropped && check() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Hands `paths` to the user "nobody" when running as root, so that a check
// run without root rights finds them its own.
void giveToUnprivilegedUser(std::initializer_list<std::string> paths) {
    if (geteuid() != 0) {
        return;
    }
    for (const std::string& path : paths) {
        ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0) << path;
    }
}

TEST(JunkFilesTest, FoldersThatMayNotBeListedCountAsEmptyAndNotPermitted) {
    FixtureTree scratch;
    fs::permissions(scratch.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const std::string top = scratch.folder("l");
    scratch.file("l/file", 10);
    scratch.file("l/sub/file", 20);
    const std::string secret = scratch.file("l/locked/secret", 40);
    fs::permissions(top, fs::perms::all);
    fs::permissions(top + "/sub", fs::perms::all);
    fs::permissions(top + "/locked", fs::perms::owner_all);
    giveToUnprivilegedUser({top, top + "/file", top + "/sub", top + "/sub/file"});
    const CleaningContext context = twoDaysLater();

    EXPECT_TRUE(withoutRootRights([&] {
        const FolderContents all = measureFolderContents(top, context);
        const FolderContents locked = measureFolderContents(top + "/locked", context);
        return all.bytes == 30 && all.kept == KeptEntries{.notPermitted = 1} && locked.bytes == 0 &&
               locked.kept == KeptEntries{.notPermitted = 1};
    }));
    EXPECT_TRUE(withoutRootRights([&] { return emptyFolder(top + "/locked", context); }))
        << "listed as empty, so the location is done with";
    EXPECT_TRUE(fs::exists(secret));
    EXPECT_TRUE(withoutRootRights([&] { return emptyFolder(top, context); }));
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
    ScopedMount tmpfs(tmpfsPoint);
    if (!tmpfs.mounted()) {
        GTEST_SKIP() << "this machine does not allow mounting a tmpfs (needs CAP_SYS_ADMIN)";
    }
    ScopedMount bound(bindPoint, scratch.pathOf("elsewhere").c_str());
    ASSERT_TRUE(bound.mounted());
    scratch.file("l/tmpfs/inside", 1000);

    const FolderContents contents = measureFolderContents(top, twoDaysLater());
    EXPECT_EQ(contents.bytes, 100u);
    EXPECT_EQ(contents.kept, (KeptEntries{.special = 2}));
    EXPECT_TRUE(emptyFolder(top, twoDaysLater()));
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
    for (const std::string& path :
         {std::string("/"), std::string("//"), std::string("/usr/.."), std::string("/usr"),
          std::string("/var/"), std::string("/etc"), std::string("/proc"), scratch.pathOf("root-link"), home,
          scratch.pathOf("home-link"), home + "/."}) {
        EXPECT_TRUE(isProtectedFolder(path)) << path;
    }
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

    EXPECT_EQ(measureFolderContents(scratch.pathOf("temp"), twoDaysLater()).bytes, 10u)
        << "it is measured as usual";
    EXPECT_FALSE(emptyFolder(scratch.pathOf("temp"), twoDaysLater()));
    EXPECT_FALSE(emptyFolder(home, twoDaysLater()));
    EXPECT_TRUE(fs::exists(kept));
}

TEST(JunkFilesTest, EntriesUsedInTheLastDayStayAndAreNotCounted) {
    FixtureTree scratch;
    const std::string top = scratch.folder("l");
    scratch.file("l/old.tmp", 100);
    const std::string accessed = scratch.file("l/accessed.tmp", 1000);
    const std::string modified = scratch.file("l/modified.tmp", 2000);
    // A folder used lately keeps its place, though its old files go.
    const std::string recentFolder = scratch.folder("l/recent-folder");
    scratch.file("l/recent-folder/old.tmp", 10);
    // A recent file keeps the old folder holding it, which is not counted itself.
    const std::string oldFolder = scratch.folder("l/old-folder");
    const std::string inner = scratch.file("l/old-folder/inner.tmp", 4000);
    scratch.file("l/old-folder/old.tmp", 20);

    const CleaningContext context = twoDaysLater();
    const auto longBefore = context.now - 72h;
    const auto withinTheDay = context.now - 1h;
    touch(accessed, withinTheDay, longBefore);
    touch(modified, longBefore, withinTheDay);
    touch(inner, longBefore, context.now - 23h);
    touch(recentFolder, withinTheDay, longBefore);

    const FolderContents before = measureFolderContents(top, context);
    EXPECT_EQ(before.bytes, 130u);
    EXPECT_EQ(before.kept, (KeptEntries{.recent = 4}));
    EXPECT_TRUE(emptyFolder(top, context));
    for (const std::string& kept : {accessed, modified, recentFolder, inner}) {
        EXPECT_TRUE(fs::exists(kept)) << kept;
    }
    EXPECT_FALSE(fs::exists(top + "/old.tmp"));
    EXPECT_FALSE(fs::exists(top + "/recent-folder/old.tmp"));
    EXPECT_FALSE(fs::exists(top + "/old-folder/old.tmp"));
    const FolderContents after = measureFolderContents(top, context);
    EXPECT_EQ(after.bytes, 0u);
    EXPECT_EQ(after.kept, before.kept);
}

TEST(JunkFilesTest, AFileMadeASecondAgoStaysWhateverItsTimesSay) {
    FixtureTree scratch;
    const std::string top = scratch.folder("l");
    const std::string lock = scratch.file("l/app.lock", 10);
    const CleaningContext now{.inUse = {}, .now = std::chrono::system_clock::now()};
    // Back-dated times cannot hide that the file changed just now.
    touch(lock, now.now - 72h, now.now - 72h);
    EXPECT_EQ(measureFolderContents(top, now).kept, (KeptEntries{.recent = 1}));
    EXPECT_TRUE(emptyFolder(top, now));
    EXPECT_TRUE(fs::exists(lock));
}

// Runs `check` in a child process with the user and group `id`, which
// another test user owns nothing of. True when it returned true.
bool asUser(uid_t id, const std::function<bool()>& check) {
    const pid_t child = fork();
    if (child == 0) {
        const bool switched = setgid(id) == 0 && setuid(id) == 0;
        _exit(switched && check() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(JunkFilesTest, AUserOtherThanRootDeletesOnlyWhatItOwnsAndRootDeletesAnyonesOldFiles) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "making another user's files needs root";
    }
    constexpr uid_t owner = 64001;
    constexpr uid_t other = 64002;
    FixtureTree scratch;
    const std::string top = scratch.folder("l");
    ASSERT_EQ(chmod(top.c_str(), 01777), 0); // shared, like a temporary folder
    const std::string own = scratch.file("l/own.tmp", 100);
    const std::string ownFolder = scratch.folder("l/own-folder");
    const std::string ownInner = scratch.file("l/own-folder/inner.tmp", 10);
    const std::string others = scratch.file("l/others.tmp", 1000);
    const std::string othersFolder = scratch.folder("l/others-folder");
    const std::string othersInner = scratch.file("l/others-folder/inner.tmp", 2000);
    for (const std::string& path : {own, ownFolder, ownInner}) {
        ASSERT_EQ(lchown(path.c_str(), owner, owner), 0);
    }
    for (const std::string& path : {others, othersFolder, othersInner}) {
        ASSERT_EQ(lchown(path.c_str(), other, other), 0);
    }
    const CleaningContext context = twoDaysLater();

    EXPECT_TRUE(asUser(owner, [&] {
        const FolderContents contents = measureFolderContents(top, context);
        return contents.bytes == 110 && contents.kept == KeptEntries{.othersOwn = 2};
    }));
    EXPECT_TRUE(asUser(owner, [&] { return emptyFolder(top, context); }));
    EXPECT_FALSE(fs::exists(own));
    EXPECT_FALSE(fs::exists(ownFolder));
    EXPECT_TRUE(fs::exists(others));
    EXPECT_TRUE(fs::exists(othersInner));

    EXPECT_EQ(measureFolderContents(top, context).bytes, 3000u) << "root measures every user's files";
    EXPECT_TRUE(emptyFolder(top, context));
    EXPECT_TRUE(fs::is_empty(top));
}

TEST(JunkFilesTest, AProcessWorkingFolderAndTheFoldersAboveItStayTheirOldFilesGo) {
    FixtureTree scratch;
    const std::string top = scratch.folder("l");
    const std::string work = scratch.folder("l/project/build");
    scratch.file("l/project/notes.tmp", 10);
    scratch.file("l/project/build/out.o", 20);
    scratch.file("l/elsewhere/x.tmp", 40);
    ChildHoldingFile worker(work, ChildHoldingFile::Hold::WorkingFolder);

    const CleaningContext context = twoDaysLater(findFilesInUse());
    const FolderContents before = measureFolderContents(top, context);
    EXPECT_EQ(before.bytes, 70u);
    EXPECT_EQ(before.kept, (KeptEntries{.foldersInUse = 1})) << "the folder above it is kept by it";
    EXPECT_TRUE(emptyFolder(top, context));
    EXPECT_TRUE(fs::is_directory(work));
    EXPECT_TRUE(fs::is_empty(work));
    EXPECT_FALSE(fs::exists(top + "/project/notes.tmp"));
    EXPECT_FALSE(fs::exists(top + "/elsewhere"));
    EXPECT_EQ(measureFolderContents(top, context).kept, before.kept);
}

// Marks a file immutable for the life of the object, where the filesystem
// and the user's rights allow it.
class ScopedImmutable {
  public:
    explicit ScopedImmutable(const std::string& path) : path_(path) { applied_ = setFlag(true); }
    ~ScopedImmutable() {
        if (applied_) {
            setFlag(false);
        }
    }
    ScopedImmutable(const ScopedImmutable&) = delete;
    ScopedImmutable& operator=(const ScopedImmutable&) = delete;
    bool applied() const { return applied_; }

  private:
    bool setFlag(bool on) {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        return done;
    }
    std::string path_;
    bool applied_ = false;
};

TEST(JunkFilesTest, AnImmutableFileStaysAsNotPermittedWithTheFolderHoldingIt) {
    FixtureTree scratch(FixtureStorage::Disk); // the tmpfs of an older kernel has no immutable files
    const std::string top = scratch.folder("l");
    const std::string fixed = scratch.file("l/sub/fixed.dat", 300);
    scratch.file("l/sub/loose.tmp", 10);
    ScopedImmutable immutable(fixed);
    if (!immutable.applied()) {
        GTEST_SKIP() << "this filesystem or user cannot mark a file immutable";
    }
    const FolderContents before = measureFolderContents(top, twoDaysLater());
    EXPECT_EQ(before.bytes, 10u);
    EXPECT_EQ(before.kept, (KeptEntries{.notPermitted = 1}));
    EXPECT_TRUE(emptyFolder(top, twoDaysLater()));
    EXPECT_TRUE(fs::exists(fixed));
    EXPECT_FALSE(fs::exists(top + "/sub/loose.tmp"));
    EXPECT_EQ(measureFolderContents(top, twoDaysLater()).kept, before.kept);
}

TEST(JunkFilesTest, FilesInAFolderTheUserMayNotWriteStayAsNotPermitted) {
    FixtureTree scratch;
    fs::permissions(scratch.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const std::string top = scratch.folder("l");
    const std::string sealed = scratch.folder("l/sealed");
    const std::string inside = scratch.file("l/sealed/a.tmp", 50);
    scratch.file("l/loose.tmp", 5);
    giveToUnprivilegedUser({top, inside, top + "/loose.tmp"});
    fs::permissions(top, fs::perms::all);
    // Root's folder for the unprivileged user, or the user's own made read-only.
    ASSERT_EQ(chmod(sealed.c_str(), geteuid() == 0 ? 0755 : 0555), 0);
    const CleaningContext context = twoDaysLater();

    EXPECT_TRUE(withoutRootRights([&] {
        const FolderContents contents = measureFolderContents(top, context);
        return contents.bytes == 5 && contents.kept == KeptEntries{.notPermitted = 1};
    }));
    EXPECT_TRUE(withoutRootRights([&] { return emptyFolder(top, context); }));
    EXPECT_TRUE(fs::exists(inside));
    EXPECT_FALSE(fs::exists(top + "/loose.tmp"));
}

TEST(JunkFilesTest, AChainDeeperThanTheOpenFilesLimitIsMeasuredAndEmptiedToTheBottom) {
    FixtureTree scratch;
    const std::string top = scratch.folder("l");
    scratch.chain("l", "d", 1500, 0, 700);
    // In a child whose open-files limit is far below the depth.
    const pid_t child = fork();
    if (child == 0) {
        const rlimit few{64, 64};
        const bool limited = setrlimit(RLIMIT_NOFILE, &few) == 0;
        const FolderContents contents = measureFolderContents(top, twoDaysLater());
        const bool measured = contents.bytes == 700 && contents.kept == KeptEntries{};
        _exit(limited && measured && emptyFolder(top, twoDaysLater()) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::is_empty(top));
}

TEST(JunkFilesTest, AStoppedPassDeletesNothingMoreAndSaysItDidNotFinish) {
    FixtureTree scratch;
    const std::string top = scratch.folder("l");
    scratch.file("l/a.tmp", 10);
    scratch.file("l/b/c.tmp", 20);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(emptyFolder(top, twoDaysLater(), stop.get_token()));
    EXPECT_TRUE(fs::exists(top + "/a.tmp"));
    EXPECT_TRUE(fs::exists(top + "/b/c.tmp"));
    EXPECT_EQ(measureFolderContents(top, twoDaysLater()).bytes, 30u);
}

} // namespace
