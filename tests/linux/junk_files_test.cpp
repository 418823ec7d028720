/*
 * Runs the choice of junk folders, the refusal of protected ones, and their measuring and emptying
 * against real files in scratch trees. A typical test builds a small tree, notes the disk usage of
 * what should go, measures, empties and looks at what is left. The context passed to both steps
 * carries the clock, the files in use, the protected places and the exclusions, and a clock set
 * two days ahead makes new fixtures old. Checks under another user or a lower limit run in a
 * forked child, which answers through its exit status while the parent inspects the files. Tests
 * that need root, mounts or immutable files skip themselves where these are not to be had.
 */
#include "fixture_tree.h"
#include "platform/junk_files.h"
#include "platform/linux/files_in_use.h"
#include "platform/linux/junk_rules.h"
#include "process_fixtures.h"
#include "scoped_environment.h"
#include "scoped_mount.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <map>
#include <set>
#include <sys/file.h>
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
    // The kernel stamps a file's change time itself and `utimensat` cannot set it back, so a new
    // file looks old only against a later clock. Each call reads the clock again; tests that work
    // with offsets from `now` keep one context.
    return {.inUse = std::move(inUse), .now = std::chrono::system_clock::now() + 48h};
}

// Sets the access and modification times of `path`, not following a link.
void touch(const std::string& path, std::chrono::system_clock::time_point accessed,
           std::chrono::system_clock::time_point modified) {
    // Splits the time into whole seconds and the remaining nanoseconds: 12.25 s becomes 12 and
    // 250000000. The time must lie after the epoch, since the cast rounds toward zero and the
    // remainder may not be negative.
    const auto toTimespec = [](std::chrono::system_clock::time_point time) {
        const auto since = time.time_since_epoch();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
        return timespec{.tv_sec = seconds.count(),
                        .tv_nsec =
                            std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count()};
    };
    // `utimensat` expects the access time first and the modification time second. The call also
    // stamps the change time with the real present, whatever times are given.
    const timespec times[2] = {toTimespec(accessed), toTimespec(modified)};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// What the files take up on the disk, each counted once, as du counts them.
std::uint64_t onDisk(std::initializer_list<std::string> paths) {
    // Inode numbers are unique only within one filesystem, so the device is part of the key. Hard
    // links share the pair: a second name is not inserted and adds nothing.
    std::set<std::pair<dev_t, ino_t>> seen;
    std::uint64_t total = 0;
    for (const std::string& path : paths) {
        struct stat info {};
        EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
        if (seen.insert({info.st_dev, info.st_ino}).second) {
            // `st_blocks` counts units of 512 bytes whatever the filesystem's own block size. The
            // sum is therefore allocated space, not length: a 10-byte file given one block of 4096
            // bytes has 8 units and adds 4096.
            total += static_cast<std::uint64_t>(info.st_blocks) * 512;
        }
    }
    return total;
}

// An environment of the test's own, recording the order of the lookups.
struct FakeEnvironment {
    std::map<std::string, std::string> values;
    std::vector<std::string> asked = {};
    EnvironmentLookup lookup() {
        // The function keeps `this` and returns pointers into `values`, so the object must stay
        // where it is, with its map unchanged, while they are in use. An absent name gives null,
        // as `getenv` does, whereas a name set to nothing gives an empty string; the cases below
        // need both.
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
    // The cases walk down the fallbacks. An absolute WINDIR gives its Temp folder, otherwise it is
    // /var/tmp; thumbnails lie under XDG_CACHE_HOME, otherwise under .cache in HOME. The last two
    // differ in one slash: "/td" wins over TEMP, while "td" is passed over and "/t" is taken
    // before /tmp is considered.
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
    // `top` and `outside` are created through `scratch`, and members are initialized in the order
    // they are declared, so it has to stand first.
    FixtureTree scratch;
    std::string top = scratch.folder("location");
    std::string outside = scratch.folder("outside");
    Location() {
        scratch.filledFile("location/a.tmp", 1536);
        scratch.filledFile("location/deep/er/b.log", 100);
        scratch.filledFile("outside/keep.txt", 5000);
        // The three links lie inside the location and point out of it. A pass that followed the
        // first two would count or delete the 5000 bytes of keep.txt; the third has no target at
        // all.
        fs::create_directory_symlink(outside, top + "/link-to-outside");
        fs::create_symlink(outside + "/keep.txt", top + "/link-to-file");
        fs::create_symlink(scratch.pathOf("nowhere"), top + "/dangling");
    }
};

TEST(JunkFilesTest, MeasuringCountsRegularFilesWithoutFollowingLinks) {
    Location location;
    const FolderContents contents = measureFolderContents(location.top, twoDaysLater());
    // The links add no bytes and do not count as kept. The expected sum is read from the disk
    // because the space given to 1536 and 100 bytes depends on the filesystem; the check for more
    // than zero rules out that both sides are merely empty.
    EXPECT_EQ(contents.bytes, onDisk({location.top + "/a.tmp", location.top + "/deep/er/b.log"}));
    EXPECT_GT(contents.bytes, 0u);
    EXPECT_EQ(contents.kept, KeptEntries{});
}

TEST(JunkFilesTest, MeasuringAMissingFolderOrAFileGivesZero) {
    FixtureTree scratch;
    // A path with nothing there, a plain file and an empty folder all measure as zero with nothing
    // kept. Emptying is stricter and reports failure for the first two.
    for (const std::string& path :
         {scratch.pathOf("missing"), scratch.filledFile("plain", 10), scratch.folder("empty")}) {
        const FolderContents contents = measureFolderContents(path, twoDaysLater());
        EXPECT_EQ(contents.bytes, 0u) << path;
        EXPECT_EQ(contents.kept, KeptEntries{}) << path;
    }
}

TEST(JunkFilesTest, EmptyingRemovesEverythingInsideButNotTheFolderNorLinkTargets) {
    Location location;
    // For the folder to end up empty the three links must go as entries of their own, the dangling
    // one included, while keep.txt, which two of them lead to, keeps its length.
    EXPECT_TRUE(emptyFolder(location.top, twoDaysLater()));
    EXPECT_TRUE(fs::is_directory(location.top));
    EXPECT_TRUE(fs::is_empty(location.top));
    EXPECT_TRUE(fs::exists(location.outside + "/keep.txt"));
    EXPECT_EQ(fs::file_size(location.outside + "/keep.txt"), 5000u);
}

TEST(JunkFilesTest, EmptyingAFolderThatCannotBeOpenedFails) {
    FixtureTree scratch;
    EXPECT_FALSE(emptyFolder(scratch.pathOf("missing"), twoDaysLater()));
    const std::string file = scratch.filledFile("plain", 10);
    EXPECT_FALSE(emptyFolder(file, twoDaysLater()));
    EXPECT_TRUE(fs::exists(file));
}

// Links are followed for the location itself, though not for the entries in it. The files behind
// the link are counted and removed; the link lies outside the emptied folder and stays.
TEST(JunkFilesTest, TheTopFolderMayBeALinkToTheLocation) {
    Location location;
    const std::string link = location.scratch.pathOf("temp-link");
    fs::create_directory_symlink(location.top, link);
    EXPECT_EQ(measureFolderContents(link, twoDaysLater()).bytes,
              onDisk({location.top + "/a.tmp", location.top + "/deep/er/b.log"}));
    EXPECT_TRUE(emptyFolder(link, twoDaysLater()));
    EXPECT_TRUE(fs::is_empty(location.top));
    EXPECT_TRUE(fs::is_symlink(link));
}

void makeSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // `sun_path` has 108 bytes on Linux. The copy stops one short of its size, so the zeroed
    // structure keeps a terminator, but a longer path would be cut and bound under another name.
    // Short names such as "l" and "s" help to stay below that.
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << path;
    // Closing the descriptor does not remove the name. The socket file stays on the disk with no
    // process behind it, so it is kept for its type and not for being in use.
    close(fd);
}

TEST(JunkFilesTest, SocketsFifosAndDeviceNodesStayWithTheFoldersHoldingThem) {
    FixtureTree scratch;
    const std::string top = scratch.folder("l");
    scratch.filledFile("l/gone.tmp", 10);
    scratch.filledFile("l/pipe-here/gone-too", 10);
    ASSERT_EQ(mkfifo((top + "/pipe-here/fifo").c_str(), 0600), 0);
    scratch.folder("l/socket-here");
    makeSocket(top + "/socket-here/s");
    scratch.folder("l/device-here");
    // Making a device node takes a right the user may lack, so the outcome is remembered and not
    // asserted. Without the node there are 2 special entries instead of 3, and the folder meant
    // for it is empty and goes.
    const bool device = mknod((top + "/device-here/null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;

    const FolderContents contents = measureFolderContents(top, twoDaysLater());
    EXPECT_EQ(contents.bytes, onDisk({top + "/gone.tmp", top + "/pipe-here/gone-too"}));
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
    const std::string open = scratch.filledFile("l/a/open.db", 10);
    const std::string mapped = scratch.filledFile("l/b/c/mapped.so", 10);
    scratch.filledFile("l/a/other", 10);
    scratch.filledFile("l/b/other", 10);
    scratch.filledFile("l/d/other", 10);
    const std::string hardLink = top + "/d/same-as-open";
    fs::create_hard_link(open, hardLink);

    ChildHoldingFile openByChild(open, ChildHoldingFile::Hold::Open);
    ChildHoldingFile mappedByChild(mapped, ChildHoldingFile::Hold::Mapped);
    // Both holders must exist before `findFilesInUse` looks, as the context keeps what was found
    // at that moment. The same context then serves the measuring and the emptying, so both judge
    // by one list and one time.
    const CleaningContext context = twoDaysLater(findFilesInUse());
    const FolderContents before = measureFolderContents(top, context);
    EXPECT_EQ(before.bytes, onDisk({top + "/a/other", top + "/b/other", top + "/d/other"}))
        << "what is in use is not counted";
    // The three are open.db, mapped.so and the second name of open.db: names are counted, though
    // two of them share one file. The folders that stay because of them are not counted.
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
    // A root process that calls `setuid` gives up root for good. The change is therefore made in a
    // child, and the parent remains root to inspect the files afterwards.
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first, since after `setuid` the process may no longer change it. If
        // either step fails, `check` is not run with root rights and the child exits with 1.
        const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
        // `_exit` ends the child without running the fixtures' destructors or the rest of the test
        // program a second time. Failed expectations inside `check` would be lost with the child,
        // so it has to answer by its return value.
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
        // Nothing below a folder is changed along with it, so each entry has to be named; what a
        // test leaves out stays root's.
        ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0) << path;
    }
}

TEST(JunkFilesTest, FoldersThatMayNotBeListedCountAsEmptyAndNotPermitted) {
    FixtureTree scratch;
    // Lets other users list and pass through the scratch folder, which a check running as "nobody"
    // needs to get as far as `l`.
    fs::permissions(scratch.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const std::string top = scratch.folder("l");
    scratch.filledFile("l/file", 10);
    scratch.filledFile("l/sub/file", 20);
    const std::string secret = scratch.filledFile("l/locked/secret", 40);
    fs::permissions(top, fs::perms::all);
    fs::permissions(top + "/sub", fs::perms::all);
    fs::permissions(top + "/locked", fs::perms::owner_all);
    giveToUnprivilegedUser({top, top + "/file", top + "/sub", top + "/sub/file"});
    const CleaningContext context = twoDaysLater();
    const std::uint64_t listable = onDisk({top + "/file", top + "/sub/file"});

    EXPECT_TRUE(withoutRootRights([&] {
        const FolderContents all = measureFolderContents(top, context);
        const FolderContents locked = measureFolderContents(top + "/locked", context);
        return all.bytes == listable && all.kept == KeptEntries{.notPermitted = 1} && locked.bytes == 0 &&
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
    scratch.filledFile("l/outside", 100);
    const std::string tmpfsPoint = scratch.folder("l/tmpfs");
    const std::string bindPoint = scratch.folder("l/bound");
    scratch.filledFile("elsewhere/precious", 1000);
    ScopedMount tmpfs(tmpfsPoint);
    if (!tmpfs.mounted()) {
        GTEST_SKIP() << "this machine does not allow mounting a tmpfs (needs CAP_SYS_ADMIN)";
    }
    // The bound folder lies on the same filesystem as the location, so its device number does not
    // tell them apart. A pass that compared only `st_dev` would walk in and delete precious, which
    // lies outside the location.
    ScopedMount bound(bindPoint, scratch.pathOf("elsewhere").c_str());
    ASSERT_TRUE(bound.mounted());
    // Written after the mount, so that the file lies in the tmpfs and not in the folder hidden
    // beneath it.
    scratch.filledFile("l/tmpfs/inside", 1000);

    const FolderContents contents = measureFolderContents(top, twoDaysLater());
    EXPECT_EQ(contents.bytes, onDisk({top + "/outside"}));
    EXPECT_EQ(contents.kept, (KeptEntries{.special = 2}));
    EXPECT_TRUE(emptyFolder(top, twoDaysLater()));
    EXPECT_FALSE(fs::exists(top + "/outside"));
    EXPECT_TRUE(fs::exists(top + "/tmpfs/inside"));
    EXPECT_TRUE(fs::exists(top + "/bound/precious")) << "a bind mount of the same filesystem is a mount too";
    EXPECT_TRUE(fs::exists(scratch.pathOf("elsewhere/precious")));
}

// Environment lookups that answer from a map, for protectedPlaces.
EnvironmentLookup lookupIn(const std::map<std::string, std::string>& values) {
    // The function refers to the caller's map instead of copying it, and the pointers it returns
    // lead into that map. The map must therefore be a named variable that outlives both, as in the
    // tests below.
    return [&values](const char* name) -> const char* {
        const auto it = values.find(name);
        return it != values.end() ? it->second.c_str() : nullptr;
    };
}

TEST(JunkFilesTest, TheSystemsFoldersAndTheHomeAreRefusedWhateverTheWayToThem) {
    // In the temporary folder: the memory-backed one lies in /dev, which no
    // location may empty.
    FixtureTree scratch(FixtureStorage::Disk);
    const std::string home = scratch.folder("home");
    fs::create_directory_symlink("/", scratch.pathOf("root-link"));
    fs::create_directory_symlink("/usr/local", scratch.pathOf("local-link"));
    fs::create_directory_symlink(home, scratch.pathOf("home-link"));
    const std::map<std::string, std::string> environment{{"HOME", home}};
    const ProtectedPlaces places = protectedPlaces(lookupIn(environment));
    // Only resolved and judged: nothing here is measured or emptied.
    for (const std::string& path :
         {std::string("/"), std::string("//"), std::string("/usr/.."), std::string("/usr"),
          std::string("/usr/local"), std::string("/var/"), std::string("/var/lib"), std::string("/etc"),
          std::string("/proc"), std::string("/home"), scratch.pathOf("root-link"),
          scratch.pathOf("local-link"), home, scratch.pathOf("home-link"), home + "/."}) {
        // "/usr/.." leads to the root, and the three links lead to the root, to /usr/local and to
        // the home. The text given would show none of this, so the judgement has to rest on the
        // resolved path.
        EXPECT_TRUE(resolveJunkFolder(path, places).refusal.has_value()) << path;
    }
    // A folder that holds the home folder is refused too, so the folders
    // that may be emptied are judged with a home outside the scratch folder.
    EXPECT_TRUE(resolveJunkFolder(scratch.path(), places).refusal.has_value());
    // With the home at /root the scratch folder no longer holds a home, so the folder refused just
    // above is now accepted.
    const std::map<std::string, std::string> homeElsewhere{{"HOME", "/root"}};
    const ProtectedPlaces elsewhere = protectedPlaces(lookupIn(homeElsewhere));
    for (const std::string& path : {scratch.path(), scratch.folder("home/.cache/thumbnails"),
                                    std::string("/tmp"), std::string("/var/tmp")}) {
        EXPECT_FALSE(resolveJunkFolder(path, elsewhere).refusal.has_value()) << path;
    }
    const ResolvedFolder missing = resolveJunkFolder(scratch.pathOf("missing"), places);
    EXPECT_EQ(missing.path, scratch.pathOf("missing"));
    EXPECT_FALSE(missing.refusal.has_value()) << "nothing there to clean";
}

TEST(JunkFilesTest, ProtectedPlacesNameEveryHomeAndTheUsersOwnFolders) {
    FixtureTree scratch;
    const std::string home = scratch.folder("alice");
    const std::string config = scratch.folder("config");
    // The three entries are a folder below `$HOME`, `$HOME/` alone and an absolute path outside
    // the home. The unnamed stream is closed at the end of this statement, so the text is on the
    // disk before `protectedPlaces` reads it.
    std::ofstream(config + "/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                              << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                                              << "XDG_PUBLICSHARE_DIR=\"$HOME/\"\n"
                                              << "XDG_MUSIC_DIR=\"" << scratch.path() << "/shared/music\"\n";
    const std::map<std::string, std::string> environment{{"HOME", home}, {"XDG_CONFIG_HOME", config}};
    const ProtectedPlaces places = protectedPlaces(lookupIn(environment));
    // Path and kind must match in the same entry. That lets the home be found as `Home` and,
    // further down, be shown to be missing as `UserFolder`.
    const auto holds = [](const std::vector<ProtectedFolder>& list, const std::string& path,
                          ProtectedKind kind) {
        return std::any_of(list.begin(), list.end(), [&](const ProtectedFolder& folder) {
            return folder.path == path && folder.kind == kind;
        });
    };
    EXPECT_TRUE(holds(places.trees, "/usr", ProtectedKind::System));
    EXPECT_TRUE(holds(places.trees, "/var", ProtectedKind::System));
    EXPECT_TRUE(holds(places.held, "/", ProtectedKind::System));
    EXPECT_TRUE(holds(places.held, home, ProtectedKind::Home));
    // Documents is neither named in the file above nor present on the disk, so its protection
    // depends on neither.
    EXPECT_TRUE(holds(places.held, home + "/Documents", ProtectedKind::UserFolder));
    EXPECT_TRUE(holds(places.held, home + "/Bilder", ProtectedKind::UserFolder));
    EXPECT_TRUE(holds(places.held, scratch.path() + "/shared/music", ProtectedKind::UserFolder));
    EXPECT_FALSE(holds(places.held, home, ProtectedKind::UserFolder)) << "\"$HOME/\" means no such folder";
    EXPECT_TRUE(std::find(places.allowed.begin(), places.allowed.end(), "/var/tmp") != places.allowed.end());
}

// A small hierarchy of the system's shape under a test root, with the places
// that protect it, so that nothing real is ever at stake.
struct TestRoot {
    FixtureTree scratch;
    std::string root = scratch.folder("root");
    std::string alice = scratch.folder("root/home/alice");
    // The lists protect in different ways. `trees` covers a folder with everything below it, and
    // `allowed` makes exceptions inside: root/var/lib is refused and root/var/tmp is not. `held`
    // covers a folder itself and the folders above it, but not what lies below: Pictures is
    // refused, Pictures/2026 is accepted. `root` and `alice` are used here and so must be declared
    // earlier.
    ProtectedPlaces places{
        .trees = {{root + "/usr", ProtectedKind::System}, {root + "/var", ProtectedKind::System}},
        .allowed = {root + "/var/tmp", root + "/var/cache/apt/archives"},
        .held = {{root, ProtectedKind::System},
                 {root + "/home", ProtectedKind::System},
                 {alice, ProtectedKind::Home},
                 {alice + "/Pictures", ProtectedKind::UserFolder}}};
    TestRoot() {
        for (const char* folder :
             {"root/usr/local/bin", "root/var/tmp/x", "root/var/cache/apt/archives", "root/var/lib/db",
              "root/home/alice/Pictures/2026", "root/home/alice/.cache/thumbnails", "root/tmp"}) {
            scratch.folder(folder);
        }
        scratch.filledFile("root/usr/local/bin/tool", 4096);
        scratch.filledFile("root/home/alice/Pictures/2026/holiday.jpg", 8192);
    }
};

TEST(JunkFilesTest, ALocationIsJudgedWhereItsLinksAndDotsLead) {
    TestRoot fixture;
    const std::string& root = fixture.root;
    fixture.scratch.symlink("root/tmp/to-local", root + "/usr/local");
    fixture.scratch.symlink("root/tmp/to-pictures", fixture.alice + "/Pictures");
    fixture.scratch.symlink("root/tmp/to-var-tmp", root + "/var/tmp");
    struct Case {
        std::string given;
        std::string resolved;
        std::optional<Refusal> refusal;
    };
    // A `Refusal` gives the kind, the protected folder that caused it, and whether the location
    // merely holds that folder. The second case begins with the text of an allowed folder,
    // root/var/tmp, but resolves to root/var/lib. It is refused because of the tree root/var,
    // which is therefore the folder named.
    const Case cases[] = {
        {root + "/tmp/to-local", root + "/usr/local", Refusal{ProtectedKind::System, root + "/usr", false}},
        {root + "/var/tmp/../lib", root + "/var/lib", Refusal{ProtectedKind::System, root + "/var", false}},
        {root + "/usr", root + "/usr", Refusal{ProtectedKind::System, root + "/usr", false}},
        {root + "/tmp/to-pictures", fixture.alice + "/Pictures",
         Refusal{ProtectedKind::UserFolder, fixture.alice + "/Pictures", false}},
        {root + "/home", root + "/home", Refusal{ProtectedKind::System, root + "/home", false}},
        {root + "/home/alice/..", root + "/home", Refusal{ProtectedKind::System, root + "/home", false}},
        {root, root, Refusal{ProtectedKind::System, root, false}},
        {root + "/home/alice/Pictures/2026/..", fixture.alice + "/Pictures",
         Refusal{ProtectedKind::UserFolder, fixture.alice + "/Pictures", false}},
        // Holding a protected folder at any depth.
        {fixture.scratch.path(), fixture.scratch.path(), Refusal{ProtectedKind::System, root, true}},
        // Temporary and cache folders, and what lies below a home.
        {root + "/tmp/to-var-tmp", root + "/var/tmp", std::nullopt},
        {root + "/var/tmp/x", root + "/var/tmp/x", std::nullopt},
        {root + "/var/cache/apt/archives", root + "/var/cache/apt/archives", std::nullopt},
        {fixture.alice + "/.cache/thumbnails", fixture.alice + "/.cache/thumbnails", std::nullopt},
        {root + "/tmp", root + "/tmp", std::nullopt},
        {fixture.alice + "/Pictures/2026", fixture.alice + "/Pictures/2026", std::nullopt},
    };
    for (const Case& c : cases) {
        const ResolvedFolder resolved = resolveJunkFolder(c.given, fixture.places);
        EXPECT_EQ(resolved.path, c.resolved) << c.given;
        EXPECT_EQ(resolved.refusal, c.refusal) << c.given;
    }
}

TEST(JunkFilesTest, ALocationHoldingAHomeNamesItAndTheRootOfAllIsRefusedToo) {
    TestRoot fixture;
    const std::string home = fixture.root + "/home";
    // Index 1 is root/home in the order `TestRoot` lists its held folders, so a change to that
    // list has to be followed here. With the entry gone, the folder is refused only for the home
    // below it: the refusal names `alice`, and `holds` is true.
    fixture.places.held.erase(fixture.places.held.begin() + 1); // not /home itself now
    const ResolvedFolder resolved = resolveJunkFolder(home, fixture.places);
    ASSERT_TRUE(resolved.refusal.has_value());
    EXPECT_EQ(*resolved.refusal, (Refusal{ProtectedKind::Home, fixture.alice, true}));
}

TEST(JunkFilesTest, ABindMountOfASystemFolderIsRefusedWhereverItIsMounted) {
    TestRoot fixture;
    const std::string point = fixture.scratch.folder("root/tmp/bound");
    ScopedMount bound(point, (fixture.root + "/usr/local").c_str());
    if (!bound.mounted()) {
        GTEST_SKIP() << "this machine does not allow bind mounts (needs CAP_SYS_ADMIN)";
    }
    // Neither a link nor dots in the path show where a bind mount comes from; by its name alone
    // this is an ordinary folder in root/tmp. The refusal expected names root/usr, the tree that
    // the mounted folder belongs to.
    const ResolvedFolder resolved = resolveJunkFolder(point, fixture.places);
    EXPECT_EQ(resolved.refusal, (Refusal{ProtectedKind::System, fixture.root + "/usr", false}));
    CleaningContext context = twoDaysLater();
    // Emptying judges the folder by the places in its context and does not rely on the caller
    // having asked `resolveJunkFolder`. It needs the test's own places, because the protected
    // folders here lie in the scratch tree.
    context.places = fixture.places;
    EXPECT_FALSE(emptyFolder(point, context));
    EXPECT_TRUE(fs::exists(fixture.root + "/usr/local/bin/tool"));
}

TEST(JunkFilesTest, AProtectedFolderIsNeverEmptiedWhateverLeadsThere) {
    TestRoot fixture;
    CleaningContext context = twoDaysLater();
    context.places = fixture.places;
    fixture.scratch.symlink("root/tmp/to-pictures", fixture.alice + "/Pictures");
    // Each path is refused on other grounds: a link to a held folder, a held home, a folder inside
    // a protected tree, a held folder with a home below it, and a folder that holds the whole test
    // root.
    for (const std::string& path :
         {fixture.root + "/tmp/to-pictures", fixture.alice, fixture.root + "/usr/local",
          fixture.root + "/home", fixture.scratch.path()}) {
        EXPECT_FALSE(emptyFolder(path, context)) << path;
    }
    EXPECT_TRUE(fs::exists(fixture.alice + "/Pictures/2026/holiday.jpg"));
    EXPECT_TRUE(fs::exists(fixture.root + "/usr/local/bin/tool"));
    // An allowed folder is emptied with the same context, which shows that the refusals above come
    // from the paths and not from the context as a whole.
    EXPECT_TRUE(emptyFolder(fixture.root + "/var/tmp", context));
    EXPECT_FALSE(fs::exists(fixture.root + "/var/tmp/x"));
}

TEST(JunkFilesTest, EntriesUsedInTheLastDayStayAndAreNotCounted) {
    FixtureTree scratch;
    const std::string top = scratch.folder("l");
    scratch.filledFile("l/old.tmp", 100);
    const std::string accessed = scratch.filledFile("l/accessed.tmp", 1000);
    const std::string modified = scratch.filledFile("l/modified.tmp", 2000);
    // A folder used lately keeps its place, though its old files go.
    const std::string recentFolder = scratch.folder("l/recent-folder");
    scratch.filledFile("l/recent-folder/old.tmp", 10);
    // A recent file keeps the old folder holding it, which is not counted itself.
    const std::string oldFolder = scratch.folder("l/old-folder");
    const std::string inner = scratch.filledFile("l/old-folder/inner.tmp", 4000);
    scratch.filledFile("l/old-folder/old.tmp", 20);

    const CleaningContext context = twoDaysLater();
    // Only the distance from `context.now` counts. With the clock 48 hours ahead, `longBefore` is
    // 24 hours ago in real time and `withinTheDay` 47 hours in the future. The change times
    // stamped by the kernel are about 48 hours old by that clock and keep nothing.
    const auto longBefore = context.now - 72h;
    const auto withinTheDay = context.now - 1h;
    // Each of the next two files is recent by only one of its times, so either time alone has to
    // keep it. The 23 hours given to `inner` lie just inside the day.
    touch(accessed, withinTheDay, longBefore);
    touch(modified, longBefore, withinTheDay);
    touch(inner, longBefore, context.now - 23h);
    touch(recentFolder, withinTheDay, longBefore);

    const FolderContents before = measureFolderContents(top, context);
    EXPECT_EQ(before.bytes,
              onDisk({top + "/old.tmp", top + "/recent-folder/old.tmp", top + "/old-folder/old.tmp"}));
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
    const std::string lock = scratch.filledFile("l/app.lock", 10);
    // Needs the real clock: by `twoDaysLater` the change time would be two days old and the file
    // would go. `touch` runs after this line, so the change time may even lie slightly later than
    // `now`, and it still has to count as recent.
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
        // Only root can become any user it likes, so the calling test skips itself without root.
        // As above, the group is changed while the process still may.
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
    // The kernel compares owners by number, so no accounts with these ids need to exist. They
    // differ from each other and from root's 0, so neither user owns the other's files.
    constexpr uid_t owner = 64001;
    constexpr uid_t other = 64002;
    FixtureTree scratch;
    const std::string top = scratch.folder("l");
    // The sticky bit in 01777 lets every user add entries but lets only the entry's owner, the
    // folder's owner or root remove one.
    ASSERT_EQ(chmod(top.c_str(), 01777), 0); // shared, like a temporary folder
    const std::string own = scratch.filledFile("l/own.tmp", 100);
    const std::string ownFolder = scratch.folder("l/own-folder");
    const std::string ownInner = scratch.filledFile("l/own-folder/inner.tmp", 10);
    const std::string others = scratch.filledFile("l/others.tmp", 1000);
    const std::string othersFolder = scratch.folder("l/others-folder");
    const std::string othersInner = scratch.filledFile("l/others-folder/inner.tmp", 2000);
    for (const std::string& path : {own, ownFolder, ownInner}) {
        ASSERT_EQ(lchown(path.c_str(), owner, owner), 0);
    }
    for (const std::string& path : {others, othersFolder, othersInner}) {
        ASSERT_EQ(lchown(path.c_str(), other, other), 0);
    }
    const CleaningContext context = twoDaysLater();
    const std::uint64_t ownBytes = onDisk({own, ownInner});
    const std::uint64_t othersBytes = onDisk({others, othersInner});

    EXPECT_TRUE(asUser(owner, [&] {
        const FolderContents contents = measureFolderContents(top, context);
        // Three entries belong to the other user, yet the count is 2: others-folder and the file
        // in it do not count separately.
        return contents.bytes == ownBytes && contents.kept == KeptEntries{.othersOwn = 2};
    }));
    EXPECT_TRUE(asUser(owner, [&] { return emptyFolder(top, context); }));
    EXPECT_FALSE(fs::exists(own));
    EXPECT_FALSE(fs::exists(ownFolder));
    EXPECT_TRUE(fs::exists(others));
    EXPECT_TRUE(fs::exists(othersInner));

    // The parent is still root, so the same call with the same context now counts, and then
    // deletes, what the child had to leave.
    EXPECT_EQ(measureFolderContents(top, context).bytes, othersBytes) << "root measures every user's files";
    EXPECT_TRUE(emptyFolder(top, context));
    EXPECT_TRUE(fs::is_empty(top));
}

TEST(JunkFilesTest, AProcessWorkingFolderAndTheFoldersAboveItStayTheirOldFilesGo) {
    FixtureTree scratch;
    const std::string top = scratch.folder("l");
    const std::string work = scratch.folder("l/project/build");
    scratch.filledFile("l/project/notes.tmp", 10);
    scratch.filledFile("l/project/build/out.o", 20);
    scratch.filledFile("l/elsewhere/x.tmp", 40);
    ChildHoldingFile worker(work, ChildHoldingFile::Hold::WorkingFolder);

    const CleaningContext context = twoDaysLater(findFilesInUse());
    const FolderContents before = measureFolderContents(top, context);
    // A working folder keeps its place but not its contents: out.o is part of the sum, and build
    // is left standing empty.
    EXPECT_EQ(before.bytes,
              onDisk({top + "/project/notes.tmp", top + "/project/build/out.o", top + "/elsewhere/x.tmp"}));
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
    // Not even root can delete an immutable file, so the flag must be cleared before the scratch
    // tree is removed. An object of this class therefore has to be declared after the tree, to be
    // destroyed before it. Nothing is cleared if the flag was never set.
    ~ScopedImmutable() {
        if (applied_) {
            setFlag(false);
        }
    }
    // A copy would clear the flag when it is destroyed, while the original may still need it.
    ScopedImmutable(const ScopedImmutable&) = delete;
    ScopedImmutable& operator=(const ScopedImmutable&) = delete;
    bool applied() const { return applied_; }

  private:
    bool setFlag(bool on) {
        // Opened for reading because an immutable file cannot be opened for writing, which would
        // make it impossible to clear the flag again. The two requests below work on such a
        // descriptor.
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        // Each step runs only if the one before it worked, so flags that could not be read are not
        // written back. Reading them first keeps the file's other flags. Setting this one needs
        // CAP_LINUX_IMMUTABLE, so an ordinary user gets false here.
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
    const std::string fixed = scratch.filledFile("l/sub/fixed.dat", 300);
    scratch.filledFile("l/sub/loose.tmp", 10);
    ScopedImmutable immutable(fixed);
    if (!immutable.applied()) {
        GTEST_SKIP() << "this filesystem or user cannot mark a file immutable";
    }
    const FolderContents before = measureFolderContents(top, twoDaysLater());
    // The flag has to be noticed while measuring and not only when a deletion fails: the 300-byte
    // file is missing from the sum beforehand, so the figure agrees with what the emptying frees.
    EXPECT_EQ(before.bytes, onDisk({top + "/sub/loose.tmp"}));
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
    const std::string inside = scratch.filledFile("l/sealed/a.tmp", 50);
    scratch.filledFile("l/loose.tmp", 5);
    // `sealed` is not in the list, so under root it stays root's while the file inside belongs to
    // "nobody". Removing an entry takes the right to write to its folder, not ownership of the
    // file, and so a.tmp stays.
    giveToUnprivilegedUser({top, inside, top + "/loose.tmp"});
    fs::permissions(top, fs::perms::all);
    // Root's folder for the unprivileged user, or the user's own made read-only.
    ASSERT_EQ(chmod(sealed.c_str(), geteuid() == 0 ? 0755 : 0555), 0);
    const CleaningContext context = twoDaysLater();
    const std::uint64_t loose = onDisk({top + "/loose.tmp"});

    EXPECT_TRUE(withoutRootRights([&] {
        const FolderContents contents = measureFolderContents(top, context);
        return contents.bytes == loose && contents.kept == KeptEntries{.notPermitted = 1};
    }));
    EXPECT_TRUE(withoutRootRights([&] { return emptyFolder(top, context); }));
    EXPECT_TRUE(fs::exists(inside));
    EXPECT_FALSE(fs::exists(top + "/loose.tmp"));
}

TEST(JunkFilesTest, AChainDeeperThanTheOpenFilesLimitIsMeasuredAndEmptiedToTheBottom) {
    FixtureTree scratch;
    const std::string top = scratch.folder("l");
    const std::string deepest = scratch.chain("l", "d", 1500, 0, 700);
    const std::uint64_t expected = onDisk({deepest + "/deepest.bin"});
    // In a child whose open-files limit is far below the depth.
    const pid_t child = fork();
    if (child == 0) {
        // Both the soft and the hard limit become 64, against a chain of 1500 folders: a walk that
        // kept a descriptor open for each level would soon run out. An ordinary user cannot raise
        // a hard limit again, so setting it in the test process would affect the tests that
        // follow.
        const rlimit few{64, 64};
        const bool limited = setrlimit(RLIMIT_NOFILE, &few) == 0;
        const FolderContents contents = measureFolderContents(top, twoDaysLater());
        const bool measured = contents.bytes == expected && contents.kept == KeptEntries{};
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
    scratch.filledFile("l/a.tmp", 10);
    scratch.filledFile("l/b/c.tmp", 20);
    std::stop_source stop;
    // The stop is requested before the pass begins, so the result does not depend on how far a
    // running pass would have got.
    stop.request_stop();
    EXPECT_FALSE(emptyFolder(top, twoDaysLater(), stop.get_token()));
    EXPECT_TRUE(fs::exists(top + "/a.tmp"));
    EXPECT_TRUE(fs::exists(top + "/b/c.tmp"));
    EXPECT_EQ(measureFolderContents(top, twoDaysLater()).bytes, onDisk({top + "/a.tmp", top + "/b/c.tmp"}));
}

TEST(JunkFilesTest, AFileOpenInAProcessTheUserCannotSeeIntoIsKeptInUse) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "playing two users needs root";
    }
    constexpr uid_t user = 65534;
    FixtureTree scratch;
    fs::permissions(scratch.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const std::string top = scratch.folder("l");
    const std::string bySameUser = scratch.filledFile("l/agent.sock.data", 4096);
    const std::string byRoot = scratch.filledFile("l/daemon.db", 4096);
    const std::string idle = scratch.filledFile("l/idle.tmp", 4096);
    // The user owns the folder and all three files, so ownership and rights give no reason to keep
    // one; only use by a process remains.
    giveToUnprivilegedUser({top, bySameUser, byRoot, idle});
    const std::uint64_t idleBytes = onDisk({idle});
    ChildHoldingFile sameUser(bySameUser, ChildHoldingFile::Hold::OpenUnseen, user);
    ChildHoldingFile rootDaemon(byRoot, ChildHoldingFile::Hold::OpenUnseen);

    // The search for files in use runs inside the check, with the lowered rights, since root sees
    // more of other processes. As it finds neither holder, the count of 2 must come from the files
    // themselves being examined during the pass.
    EXPECT_TRUE(withoutRootRights([&] {
        // What the user can see of the processes finds neither.
        const CleaningContext context = twoDaysLater(findFilesInUse());
        const FolderContents before = measureFolderContents(top, context);
        return before.kept == KeptEntries{.filesInUse = 2} && before.bytes == idleBytes &&
               emptyFolder(top, context);
    }));
    EXPECT_TRUE(fs::exists(bySameUser));
    EXPECT_TRUE(fs::exists(byRoot));
    EXPECT_FALSE(fs::exists(idle));
}

TEST(JunkFilesTest, WhatTheSystemsCleanerExcludesStays) {
    FixtureTree scratch;
    const std::string top = scratch.folder("l");
    const std::string service =
        scratch.filledFile("l/systemd-private-1234-nginx.service-Ab/tmp/cache.db", 4096);
    const std::string named = scratch.filledFile("l/keep-me/data", 4096);
    const std::string onlyItself = scratch.folder("l/sockets");
    scratch.filledFile("l/sockets/old.sock.tmp", 4096);
    const std::string sticky = scratch.filledFile("l/sticky.bin", 4096);
    // Adds the sticky bit to 0644. Linux gives it no effect on a regular file, but the pass takes
    // it as a mark to leave the file alone.
    ASSERT_EQ(chmod(sticky.c_str(), 01644), 0);
    const std::string locked = scratch.folder("l/locked");
    const std::string inLocked = scratch.filledFile("l/locked/work.tmp", 4096);
    const std::string loose = scratch.filledFile("l/loose.tmp", 4096);
    const int lockFd = open(locked.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(lockFd, 0);
    // The lock lasts as long as the open descriptor, so `lockFd` is closed only after the
    // measuring and the emptying.
    ASSERT_EQ(flock(lockFd, LOCK_SH), 0); // as a program keeps the system's cleaner out of its folder

    CleaningContext context = twoDaysLater();
    // In these rules "x" excludes a path with everything below it, and "X" the path alone: sockets
    // stays while the old file in it goes. "%b" stands for the boot ID; the folder made above has
    // 1234 there, so the rule has to match whatever ID it finds.
    context.exclusions = parseTmpfilesExclusions("x " + top +
                                                 "/systemd-private-%b-*\n"
                                                 "x " +
                                                 top +
                                                 "/keep-me\n"
                                                 "X " +
                                                 top + "/sockets\n");
    const FolderContents before = measureFolderContents(top, context);
    EXPECT_EQ(before.bytes, onDisk({top + "/sockets/old.sock.tmp", loose}));
    EXPECT_EQ(before.kept, (KeptEntries{.excluded = 5}))
        << "two excluded paths, the folder kept for itself, the sticky file and the locked folder";
    EXPECT_TRUE(emptyFolder(top, context));
    close(lockFd);
    for (const std::string& path : {service, named, onlyItself, sticky, inLocked}) {
        EXPECT_TRUE(fs::exists(path)) << path;
    }
    EXPECT_FALSE(fs::exists(top + "/sockets/old.sock.tmp"));
    EXPECT_FALSE(fs::exists(loose));
}

TEST(JunkFilesTest, TheFiguresAreWhatTheDiskGetsBackAsDuCountsIt) {
    FixtureTree scratch;
    const std::string top = scratch.folder("l");
    // One file gets three names, the last in a subfolder, so its 65536 bytes must be counted once
    // across folders and not once in each.
    const std::string data = scratch.filledFile("l/data.bin", 65536);
    fs::create_hard_link(data, top + "/same-data.bin");
    scratch.folder("l/sub");
    fs::create_hard_link(data, top + "/sub/third-name.bin");
    // A large sparse file with a little written in it.
    const int fd = open((top + "/sparse.img").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // Gives the file a length of 1 GiB without taking up that space. Only the 8192 bytes then
    // written at offset 4096 need blocks; the rest stays a hole.
    ASSERT_EQ(ftruncate(fd, off_t{1} << 30), 0);
    const std::string block(8192, 'x');
    ASSERT_EQ(pwrite(fd, block.data(), block.size(), 4096), static_cast<ssize_t>(block.size()));
    close(fd);

    const FolderContents contents = measureFolderContents(top, twoDaysLater());
    FILE* du = popen(("du -s --block-size=1 '" + top + "'").c_str(), "r");
    ASSERT_NE(du, nullptr);
    unsigned long long duBytes = 0;
    ASSERT_EQ(fscanf(du, "%llu", &duBytes), 1);
    pclose(du);
    // du counts what the folders take up as well; the figures count files.
    EXPECT_EQ(contents.bytes + onDisk({top}) + onDisk({top + "/sub"}), duBytes);
    // About 65536 + 8192 = 73728 bytes are expected, well under the limit of 1114112. Counting the
    // sparse file by its length of 1073741824 would go far beyond it. The comparison with `du`
    // above is the exact one.
    EXPECT_LT(contents.bytes, 65536u + (1u << 20)) << "neither every name nor the holes";
}

} // namespace
