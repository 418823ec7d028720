/*
 * Checks moving items to the trash and deleting them for good, on real files in scratch trees. A
 * removal test first looks at a path to get the item as it would be shown, may change the disk
 * behind it, then hands the item over and checks the outcome and what is left. The outcome keeps
 * three things apart: `refused` for an item turned down whole, `problems` for entries that stayed
 * in a deletion that ran, and `stopped` for one cut short. Environment, clock and protected places
 * are passed in, so the trash used is the fixture's. Tests that need mounts or another user skip
 * themselves where those cannot be had.
 */
#include "fixture_tree.h"
#include "platform/item_removal.h"
#include "platform/linux/trash_rules.h"
#include "scoped_mount.h"
#include "unprivileged.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <pwd.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The environment a removal reads, the test's own.
struct FakeEnvironment {
    std::map<std::string, std::string> values;
    // The lookup keeps `this` and returns pointers into the map's strings, so this object must
    // outlive it, and a value must not be changed while such a pointer is in use. A name missing
    // from the map gives null, as getenv does for an unset variable.
    EnvironmentLookup lookup() const {
        return [this](const char* name) -> const char* {
            const auto it = values.find(name);
            return it != values.end() ? it->second.c_str() : nullptr;
        };
    }
};

// A file that cannot be opened gives an empty string, which readRecord then reports as a missing
// header.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Uses lstat, so a link gives its own number and not its target's. If the call fails, the test is
// marked as failed and the zeroed struct gives 0.
ino_t inodeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

// The mask keeps the permission bits and the set-ID and sticky bits and drops the file type: a
// folder's 040700 compares as 0700.
unsigned modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Takes down what the item is at this moment, which a removal later compares with what it finds. A
// test that swaps something must therefore call this before the swap. If the look fails, the test
// is marked as failed and an item with an empty identity lets the caller go on.
ShownItem shown(const std::string& path, ItemType type) {
    const ItemLookup lookup = lookAtItem(path, type);
    EXPECT_TRUE(lookup.item.has_value()) << path << ": " << lookup.why;
    return lookup.item.value_or(ShownItem{.path = path, .type = type, .identity = {}});
}

// The user's number as text, as it is part of the trash's name at the top of another file system:
// ".Trash-1000" or ".Trash/1000" for user 1000.
const std::string uid = std::to_string(geteuid());

// A scratch tree whose home trash is in it, on its own file system.
struct TrashFixture {
    // The members are built in this order and use the ones above them: `data` needs the scratch
    // tree, `environment` and `trash` need `data`. HOME and XDG_DATA_HOME lead to the same trash,
    // so a test can spoil the second and still expect the same folder.
    FixtureTree scratch;
    std::string data = scratch.folder("home/.local/share");
    FakeEnvironment environment{.values = {{"HOME", scratch.pathOf("home")}, {"XDG_DATA_HOME", data}}};
    std::string trash = data + "/Trash";
    ProtectedPlaces places = {};
    // Taken once and handed to the removal, so the date in the record can be compared with a known
    // time instead of a second reading of the clock.
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();

    RemovalOutcome trashIt(const ShownItem& item) const {
        return moveToTrash(item, places, environment.lookup(), now);
    }
};

// The Path and DeletionDate of a .trashinfo file, checked for its form.
struct TrashRecord {
    std::string path;
    // Stays -1 when the record has no DeletionDate line, so a comparison with a real time then
    // fails.
    std::time_t deleted = -1;
};

// The header has to be the first line; the keys after it may come in either order. The path is
// returned as it is written, still percent-encoded, so callers compare it with an encoded path.
TrashRecord readRecord(const std::string& file) {
    std::istringstream lines(readFile(file));
    std::string line;
    TrashRecord record;
    EXPECT_TRUE(std::getline(lines, line) && line == "[Trash Info]") << file;
    while (std::getline(lines, line)) {
        if (line.starts_with("Path=")) {
            record.path = line.substr(5);
        } else if (line.starts_with("DeletionDate=")) {
            std::tm local{};
            // "DeletionDate=" has 13 characters, so the date starts there. strptime returns the
            // place where it stopped, and the check accepts just the end of the line: a fraction
            // of a second or a time zone after the date would fail.
            const char* end = strptime(line.c_str() + 13, "%Y-%m-%dT%H:%M:%S", &local);
            EXPECT_TRUE(end != nullptr && *end == '\0') << line;
            // With -1, mktime works out for itself whether summer time was in force. The zero left
            // by the initialiser would say that it was not, and a summer date would come out an
            // hour off.
            local.tm_isdst = -1;
            record.deleted = std::mktime(&local);
        }
    }
    return record;
}

TEST(ItemRemovalTest, AFileGoesToTheHomeTrashWithARecordTheFileManagersRead) {
    TrashFixture fixture;
    // The name holds a letter outside ASCII, a space and a percent sign. In the record they must
    // become %C3%A9, %20 and %25, while the file in the trash keeps its name as it was.
    const std::string file = fixture.scratch.filledFile("docs/r\xC3\xA9port 1%.txt", 100);
    const ino_t inode = inodeOf(file);
    const ShownItem item = shown(file, ItemType::File);

    const TrashPlace place = trashFor(item, fixture.environment.lookup());
    EXPECT_TRUE(place.available) << place.why;
    EXPECT_EQ(place.folder, fixture.trash);

    const RemovalOutcome outcome = fixture.trashIt(item);
    EXPECT_TRUE(outcome.gone) << outcome.refused;
    EXPECT_TRUE(outcome.refused.empty());
    EXPECT_FALSE(fs::exists(file));
    const std::string name = "r\xC3\xA9port 1%.txt";
    ASSERT_TRUE(fs::exists(fixture.trash + "/files/" + name));
    // The same inode number shows that the file itself was moved and not copied.
    EXPECT_EQ(inodeOf(fixture.trash + "/files/" + name), inode);
    const TrashRecord record = readRecord(fixture.trash + "/info/" + name + ".trashinfo");
    EXPECT_EQ(record.path, percentEncodedPath(file));
    EXPECT_NE(record.path.find("/docs/r%C3%A9port%201%25.txt"), std::string::npos) << record.path;
    EXPECT_EQ(record.deleted, std::chrono::system_clock::to_time_t(fixture.now));
    // The removal made these three folders, and 0700 closes them to other users whatever the
    // trashed files' own modes allow.
    for (const char* folder : {"", "/files", "/info"}) {
        EXPECT_EQ(modeOf(fixture.trash + folder), 0700u) << folder;
    }
}

TEST(ItemRemovalTest, ANameTakenInTheTrashGivesTheNextOneItsOwn) {
    TrashFixture fixture;
    const std::string first = fixture.scratch.filledFile("one/a.txt", 1);
    const std::string second = fixture.scratch.filledFile("two/a.txt", 2);
    const std::string third = fixture.scratch.filledFile("three/a.txt", 3);
    // An entry left in files/ without a record holds its name too.
    fixture.scratch.filledFile("home/.local/share/Trash/files/a.txt.3", 9);
    for (const std::string& file : {first, second, third}) {
        EXPECT_TRUE(fixture.trashIt(shown(file, ItemType::File)).gone) << file;
    }
    // The first file keeps its name. The second finds a.txt taken and becomes a.txt.2. The third
    // finds .2 taken as well and .3 held by the leftover entry, so it becomes a.txt.4.
    const std::map<std::string, std::string> expected = {
        {"a.txt", first}, {"a.txt.2", second}, {"a.txt.4", third}};
    for (const auto& [name, original] : expected) {
        EXPECT_EQ(readRecord(fixture.trash + "/info/" + name + ".trashinfo").path,
                  percentEncodedPath(original))
            << name;
    }
    // Each file has a size of its own, which shows that every name holds the right content and
    // that the leftover of 9 bytes was not overwritten.
    EXPECT_EQ(fs::file_size(fixture.trash + "/files/a.txt"), 1u);
    EXPECT_EQ(fs::file_size(fixture.trash + "/files/a.txt.2"), 2u);
    EXPECT_EQ(fs::file_size(fixture.trash + "/files/a.txt.4"), 3u);
    EXPECT_EQ(fs::file_size(fixture.trash + "/files/a.txt.3"), 9u);
    EXPECT_FALSE(fs::exists(fixture.trash + "/info/a.txt.3.trashinfo"));
}

TEST(ItemRemovalTest, AFolderGoesWholeAndARelativeDataHomeCountsAsUnset) {
    TrashFixture fixture;
    // With the relative value passed over, the trash is found through HOME and its .local/share,
    // which is the folder `fixture.trash` already names.
    fixture.environment.values["XDG_DATA_HOME"] = "relative/data";
    const std::string folder = fixture.scratch.folder("project");
    fixture.scratch.filledFile("project/src/main.cpp", 10);
    fixture.scratch.symlink("project/link", "/etc/passwd");
    const RemovalOutcome outcome = fixture.trashIt(shown(folder, ItemType::Folder));
    EXPECT_TRUE(outcome.gone) << outcome.refused;
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(fs::file_size(fixture.trash + "/files/project/src/main.cpp"), 10u);
    // The link travels as a link; its target outside the project is neither copied nor moved.
    EXPECT_TRUE(fs::is_symlink(fixture.trash + "/files/project/link"));
    EXPECT_EQ(readRecord(fixture.trash + "/info/project.trashinfo").path, percentEncodedPath(folder));
}

TEST(ItemRemovalTest, TheTrashItselfWhatHoldsItAndWhatIsInItStay) {
    TrashFixture fixture;
    const std::string file = fixture.scratch.filledFile("a.txt", 1);
    // This first removal makes the trash, so the folders tried below exist.
    ASSERT_TRUE(fixture.trashIt(shown(file, ItemType::File)).gone);
    // An item would go to a name under Trash/files, and that place lies inside each of these three
    // folders. A folder cannot be moved into itself, so all of them get the same refusal.
    for (const std::string& folder : {fixture.trash, fixture.data, fixture.trash + "/files"}) {
        const RemovalOutcome outcome = fixture.trashIt(shown(folder, ItemType::Folder));
        EXPECT_FALSE(outcome.gone) << folder;
        EXPECT_NE(outcome.refused.find("holds the trash"), std::string::npos) << outcome.refused;
    }
    const RemovalOutcome inTrash = fixture.trashIt(shown(fixture.trash + "/files/a.txt", ItemType::File));
    EXPECT_FALSE(inTrash.gone);
    EXPECT_NE(inTrash.refused.find("in the trash already"), std::string::npos) << inTrash.refused;
    EXPECT_TRUE(fs::exists(fixture.trash + "/files/a.txt"));
}

// A small file system mounted in the scratch tree, away from the home trash.
struct MountedFixture : TrashFixture {
    // The folder must exist before something can be mounted on it, so `top` comes first. On the
    // way out the mount is destroyed before the folder's name and the scratch tree.
    std::string top = scratch.folder("usb");
    ScopedMount mount{top};
};

TEST(ItemRemovalTest, OnAnotherFileSystemTheUsersOwnTrashAtItsTopIsMadeAndPathsAreRelative) {
    MountedFixture fixture;
    if (!fixture.mount.mounted()) {
        GTEST_SKIP() << "this machine does not allow mounting (needs CAP_SYS_ADMIN)";
    }
    const std::string file = fixture.scratch.filledFile("usb/docs/a b.txt", 10);
    const ShownItem item = shown(file, ItemType::File);
    const std::string own = fixture.top + "/.Trash-" + uid;
    const TrashPlace place = trashFor(item, fixture.environment.lookup());
    EXPECT_TRUE(place.available) << place.why;
    EXPECT_EQ(place.folder, own);
    // Asking where an item would go happens just to fill a menu, so it must leave the disk as it
    // was. The folder is made by the move itself.
    EXPECT_FALSE(fs::exists(own)) << "looking made nothing";

    const RemovalOutcome outcome = fixture.trashIt(item);
    EXPECT_TRUE(outcome.gone) << outcome.refused;
    EXPECT_EQ(fs::file_size(own + "/files/a b.txt"), 10u);
    // In a trash at the top of a mounted file system the path is relative to that top, so the
    // record still holds when the disk is mounted somewhere else: usb/docs/a b.txt becomes
    // docs/a%20b.txt.
    EXPECT_EQ(readRecord(own + "/info/a b.txt.trashinfo").path, "docs/a%20b.txt");
    EXPECT_EQ(modeOf(own), 0700u);
    EXPECT_FALSE(fs::exists(fixture.trash)) << "nothing went to the home trash";
}

TEST(ItemRemovalTest, ASharedTrashAtTheTopIsUsedOnlyWhenItIsARealFolderWithTheStickyBit) {
    struct Case {
        const char* what;
        std::function<void(MountedFixture&)> prepare;
        // True when the user's folder inside .Trash is to be used, false when the removal must
        // fall back to the user's own .Trash- folder beside it.
        bool shared;
    };
    const Case cases[] = {
        {"sticky",
         [](MountedFixture& f) {
             // chmod sets the mode exactly; a mode given when the folder is made would be cut down
             // by the process's umask.
             fs::create_directory(f.top + "/.Trash"), chmod((f.top + "/.Trash").c_str(), 01777);
         },
         true},
        {"sticky with the user's folder in it",
         [](MountedFixture& f) {
             fs::create_directories(f.top + "/.Trash/" + uid);
             chmod((f.top + "/.Trash").c_str(), 01777);
         },
         true},
        {"not sticky",
         [](MountedFixture& f) {
             // Differs from the first case in the sticky bit alone. Without that bit, any user who
             // can write to the folder could rename or delete the folders others keep in it.
             fs::create_directory(f.top + "/.Trash"), chmod((f.top + "/.Trash").c_str(), 0777);
         },
         false},
        {"a link to a sticky folder",
         [](MountedFixture& f) {
             fs::create_directory(f.top + "/elsewhere");
             chmod((f.top + "/elsewhere").c_str(), 01777);
             // The target is sticky itself, so a check that followed the link would accept it. The
             // look has to be at .Trash and not at where it leads.
             fs::create_directory_symlink(f.top + "/elsewhere", f.top + "/.Trash");
         },
         false},
        {"a file", [](MountedFixture& f) { std::ofstream(f.top + "/.Trash") << "x"; }, false},
    };
    for (const Case& c : cases) {
        // Every case gets its own fixture and mount, so a .Trash made for one is not there for the
        // next.
        MountedFixture fixture;
        if (!fixture.mount.mounted()) {
            GTEST_SKIP() << "this machine does not allow mounting (needs CAP_SYS_ADMIN)";
        }
        c.prepare(fixture);
        const std::string file = fixture.scratch.filledFile("usb/a.txt", 5);
        const std::string used = c.shared ? fixture.top + "/.Trash/" + uid : fixture.top + "/.Trash-" + uid;
        const ShownItem item = shown(file, ItemType::File);
        EXPECT_EQ(trashFor(item, fixture.environment.lookup()).folder, used) << c.what;
        EXPECT_TRUE(fixture.trashIt(item).gone) << c.what;
        EXPECT_EQ(fs::file_size(used + "/files/a.txt"), 5u) << c.what;
        EXPECT_EQ(readRecord(used + "/info/a.txt.trashinfo").path, "a.txt") << c.what;
        // An unfit .Trash is not just passed over in the answer: no user folder may have been made
        // in it, nor in the folder the link leads to.
        if (!c.shared) {
            EXPECT_FALSE(fs::exists(fixture.top + "/.Trash/" + uid)) << c.what;
            EXPECT_FALSE(fs::exists(fixture.top + "/elsewhere/" + uid)) << c.what;
        }
    }
}

TEST(ItemRemovalTest, WithNoTrashFitOnItsFileSystemNothingMovesAndTheMenuIsTold) {
    MountedFixture fixture;
    if (!fixture.mount.mounted()) {
        GTEST_SKIP() << "this machine does not allow mounting (needs CAP_SYS_ADMIN)";
    }
    const std::string elsewhere = fixture.scratch.folder("usb/elsewhere");
    // Puts a link where the user's own trash would be made. There is no shared .Trash either, so
    // both possible places are ruled out, although the link leads to a real folder.
    fs::create_directory_symlink(elsewhere, fixture.top + "/.Trash-" + uid);
    const std::string file = fixture.scratch.filledFile("usb/a.txt", 5);
    const ShownItem item = shown(file, ItemType::File);
    const TrashPlace place = trashFor(item, fixture.environment.lookup());
    EXPECT_FALSE(place.available);
    EXPECT_EQ(place.why,
              "No trash on this file system (" + fixture.top + "): it can only be deleted permanently");
    const RemovalOutcome outcome = fixture.trashIt(item);
    EXPECT_FALSE(outcome.gone);
    // The removal gives the same reason as the look made beforehand for the menu, without a prefix
    // of its own.
    EXPECT_EQ(outcome.refused, place.why);
    EXPECT_TRUE(fs::exists(file));
    // Shows that no files or info folder was made through the link.
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST(ItemRemovalTest, LookingAtAPathTellsWhatItIsNow) {
    FixtureTree scratch;
    const std::string file = scratch.filledFile("f.txt", 1);
    const std::string folder = scratch.folder("d");
    scratch.symlink("link", folder);
    // This link leads back to the scratch tree, so via/f.txt reaches a real file. It must still be
    // turned down, since a link on the way could be pointed elsewhere later.
    scratch.symlink("via", scratch.path());
    scratch.fifo("pipe");
    struct Case {
        std::string path;
        ItemType expected;
        std::string why; // empty: an item
    };
    // The second value is the type the view believes the item to have. A link to a folder is
    // called a link even when a folder is expected, and a path has to be absolute, without ".."
    // and not the root itself.
    const Case cases[] = {
        {file, ItemType::File, ""},
        {folder, ItemType::Folder, ""},
        {folder + "/", ItemType::Folder, ""},
        {scratch.pathOf("link"), ItemType::Folder, "It is now a link"},
        {scratch.pathOf("missing"), ItemType::File, "It is no longer there"},
        {scratch.pathOf("missing/below"), ItemType::File, "It is no longer there"},
        {file, ItemType::Folder, "It is no longer a folder"},
        {folder, ItemType::File, "It is no longer a file"},
        {scratch.pathOf("pipe"), ItemType::File, "It is not a file or a folder but a device, socket or pipe"},
        {scratch.pathOf("via/f.txt"), ItemType::File,
         "The folder " + scratch.pathOf("via") + " on its path is a link now"},
        {"f.txt", ItemType::File, "This is not a full path to a file or a folder"},
        {scratch.pathOf("d/../f.txt"), ItemType::File, "This is not a full path to a file or a folder"},
        {"/", ItemType::Folder, "This is not a full path to a file or a folder"},
    };
    for (const Case& c : cases) {
        const ItemLookup lookup = lookAtItem(c.path, c.expected);
        EXPECT_EQ(lookup.why, c.why) << c.path;
        // An item and a reason exclude each other: there is an item exactly when `why` is empty.
        EXPECT_EQ(lookup.item.has_value(), c.why.empty()) << c.path;
        if (lookup.item) {
            EXPECT_EQ(lookup.item->identity.inode, inodeOf(c.path)) << c.path;
            EXPECT_EQ(lookup.item->type, c.expected);
        }
    }
}

// What a removal must never touch: a folder holding a precious file, and a
// way to put a link to it where the shown item was.
TEST(ItemRemovalTest, AnItemThatIsNoLongerTheOneShownIsNeverTouched) {
    struct Case {
        const char* what;
        std::string shownPath;
        ItemType type;
        // Changes the tree after the item was shown.
        std::function<void(FixtureTree&)> change;
    };
    const Case cases[] = {
        {"the folder swapped for a link to another", "victim", ItemType::Folder,
         [](FixtureTree& s) {
             // The old folder is moved aside and not deleted, so the path now leads to the
             // precious folder, and a removal going by path alone would empty that.
             fs::rename(s.pathOf("victim"), s.pathOf("victim-moved"));
             s.symlink("victim", s.pathOf("precious"));
         }},
        {"the file swapped for a link", "victim/f.txt", ItemType::File,
         [](FixtureTree& s) {
             fs::remove(s.pathOf("victim/f.txt"));
             s.symlink("victim/f.txt", s.pathOf("precious/keep.txt"));
         }},
        {"the folder above swapped for a link to another", "victim/f.txt", ItemType::File,
         [](FixtureTree& s) {
             fs::rename(s.pathOf("victim"), s.pathOf("victim-moved"));
             s.symlink("victim", s.pathOf("precious"));
             // Gives the swapped path a plain file at its end, so the file's type looks right and
             // the link above it is what differs along the path.
             s.filledFile("precious/f.txt", 3);
         }},
        {"the folder above swapped for a link to itself", "victim/f.txt", ItemType::File,
         [](FixtureTree& s) {
             fs::rename(s.pathOf("victim"), s.pathOf("victim-moved"));
             // The path still reaches the very same file with the same inode number. It is refused
             // all the same, because a link now stands on the way to it.
             s.symlink("victim", s.pathOf("victim-moved"));
         }},
        {"the file replaced by another", "victim/f.txt", ItemType::File,
         [](FixtureTree& s) {
             // The old file is really gone here, so its inode number is free and the new file may
             // be given it.
             fs::remove(s.pathOf("victim/f.txt"));
             s.filledFile("victim/f.txt", 7);
         }},
        {"the folder replaced by another", "victim", ItemType::Folder,
         [](FixtureTree& s) {
             // The old folder lives on under another name and keeps its number, so the new folder
             // is certain to have a different one.
             fs::rename(s.pathOf("victim"), s.pathOf("victim-moved"));
             s.folder("victim/sub");
         }},
    };
    for (const Case& c : cases) {
        // Both ways of removal must refuse. Each starts from a tree of its own, because the change
        // can be made just once to a tree.
        for (const bool permanently : {false, true}) {
            TrashFixture fixture;
            FixtureTree& s = fixture.scratch;
            s.filledFile("precious/keep.txt", 4);
            s.filledFile("victim/f.txt", 1);
            // The order matters: the item is taken down first and the disk is changed afterwards,
            // as if the user had a dialog open in between.
            const ShownItem item = shown(s.pathOf(c.shownPath), c.type);
            c.change(s);
            const RemovalOutcome outcome =
                permanently ? deletePermanently(item, fixture.places, {}, {}) : fixture.trashIt(item);
            const std::string what = std::string(c.what) + (permanently ? ", deleted" : ", trashed");
            EXPECT_FALSE(outcome.gone) << what;
            EXPECT_FALSE(outcome.refused.empty()) << what;
            // The item is turned down before any work starts, so the reason is in `refused` and
            // not in the list of entries that could not be removed.
            EXPECT_TRUE(outcome.problems.empty()) << what;
            EXPECT_TRUE(fs::exists(s.pathOf("precious/keep.txt"))) << what;
            EXPECT_TRUE(fs::exists(s.pathOf(c.shownPath))) << what;
            // A refused move must not have begun to set up the trash either.
            EXPECT_FALSE(fs::exists(fixture.trash + "/files")) << what;
        }
    }
}

TEST(ItemRemovalTest, AFileMadeAnewUnderTheSameNumberIsNotTheOneShown) {
    // ext4 gives a freed number to the next file made, which a test cannot
    // count on: the shown item's birth stands for the old file's.
    for (const bool permanently : {false, true}) {
        TrashFixture fixture;
        const std::string file = fixture.scratch.filledFile("f.txt", 1);
        ShownItem item = shown(file, ItemType::File);
        // Path, type and inode number still match the file; the birth alone is off by one, so the
        // refusal can come from nothing else.
        item.born += 1;
        const RemovalOutcome outcome =
            permanently ? deletePermanently(item, fixture.places, {}, {}) : fixture.trashIt(item);
        EXPECT_FALSE(outcome.gone) << permanently;
        EXPECT_NE(outcome.refused.find("no longer the item that was shown"), std::string::npos)
            << outcome.refused;
        EXPECT_TRUE(fs::exists(file));
    }
}

TEST(ItemRemovalTest, TheRefusalSaysWhatTheItemIsNow) {
    TrashFixture fixture;
    const std::string file = fixture.scratch.filledFile("f.txt", 1);
    const ShownItem item = shown(file, ItemType::File);
    fs::remove(file);
    // The removals use the wording of the look with its first letter made small and a prefix
    // before it, so "It is no longer there" ends up after "Not moved to the trash: ". trashFor,
    // asked further down, gives the sentence as it is.
    EXPECT_EQ(fixture.trashIt(item).refused, "Not moved to the trash: it is no longer there");
    fixture.scratch.symlink("f.txt", "/etc/passwd");
    EXPECT_EQ(deletePermanently(item, fixture.places, {}, {}).refused, "Not deleted: it is now a link");
    EXPECT_EQ(trashFor(item, fixture.environment.lookup()).why, "It is now a link");
}

// ---- Permanent deletion ----

TEST(ItemRemovalTest, DeletingATreeRemovesLinksAsThemselvesAndCountsWhatWent) {
    FixtureTree scratch;
    const std::string outside = scratch.folder("outside");
    scratch.filledFile("outside/keep.txt", 10);
    const std::string tree = scratch.folder("tree");
    scratch.filledFile("tree/a.txt", 1);
    scratch.filledFile("tree/sub/b.txt", 1);
    scratch.file("tree/sub/deeper/c.bin", 1 << 20);
    scratch.symlink("tree/sub/to-outside", outside);
    scratch.symlink("tree/to-file", outside + "/keep.txt");
    scratch.symlink("tree/dangling", scratch.pathOf("nowhere"));
    scratch.fifo("tree/pipe");
    std::vector<std::uint64_t> reports;
    // The empty braces stand for no protected places and for a stop token that can never ask for a
    // stop. The callback keeps each running count it is given.
    const RemovalOutcome outcome = deletePermanently(shown(tree, ItemType::Folder), {}, {},
                                                     [&](std::uint64_t n) { reports.push_back(n); });
    EXPECT_TRUE(outcome.gone);
    EXPECT_TRUE(outcome.refused.empty());
    EXPECT_TRUE(outcome.problems.empty());
    EXPECT_FALSE(outcome.stopped);
    EXPECT_FALSE(fs::exists(tree));
    // Two links in the tree lead to this folder and to this file, so following either of them
    // would have cost the file.
    EXPECT_EQ(fs::file_size(outside + "/keep.txt"), 10u);
    // Three files, three links, a pipe, two folders and the tree itself.
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), 10u);
    // The reports are running totals, so they may not fall, and the last one is the whole count.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
}

TEST(ItemRemovalTest, DeletingAFileRemovesOnlyThatFile) {
    FixtureTree scratch;
    const std::string file = scratch.filledFile("d/a.txt", 1);
    scratch.filledFile("d/b.txt", 1);
    // An empty callback is allowed; the deletion then just reports no progress.
    const RemovalOutcome outcome = deletePermanently(shown(file, ItemType::File), {}, {}, {});
    EXPECT_TRUE(outcome.gone);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(scratch.pathOf("d/b.txt")));
}

TEST(ItemRemovalTest, AMountInsideIsLeftAndListedWhateverFileSystemItShows) {
    FixtureTree scratch;
    const std::string outside = scratch.folder("outside");
    scratch.filledFile("outside/keep.txt", 10);
    const std::string tree = scratch.folder("tree");
    scratch.filledFile("tree/a.txt", 1);
    const std::string tmpfsPoint = scratch.folder("tree/sub/usb");
    const std::string bindPoint = scratch.folder("tree/bound");
    ScopedMount usb(tmpfsPoint);
    // A bind mount shows a folder of the same file system, so its device number is the same as the
    // tree's. Comparing device numbers would find the first mount but miss this one, and keep.txt
    // would be deleted through it.
    ScopedMount bound(bindPoint, outside.c_str());
    if (!usb.mounted() || !bound.mounted()) {
        GTEST_SKIP() << "this machine does not allow mounting (needs CAP_SYS_ADMIN)";
    }
    std::ofstream(tmpfsPoint + "/on-usb.txt") << "x";
    const RemovalOutcome outcome = deletePermanently(shown(tree, ItemType::Folder), {}, {}, {});
    // The tree stays because the mounts are in it, yet `refused` is empty: the deletion ran and
    // took what it could, such as a.txt.
    EXPECT_FALSE(outcome.gone);
    EXPECT_TRUE(outcome.refused.empty());
    std::vector<std::string> listed;
    for (const RemovalProblem& problem : outcome.problems) {
        EXPECT_EQ(problem.reason, "another file system is mounted here") << problem.path;
        listed.push_back(problem.path);
    }
    // The order in which a folder's entries are read is not fixed, so the paths are sorted before
    // the comparison.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{bindPoint, tmpfsPoint}));
    EXPECT_TRUE(fs::exists(tmpfsPoint + "/on-usb.txt"));
    EXPECT_TRUE(fs::exists(outside + "/keep.txt"));
    EXPECT_FALSE(fs::exists(tree + "/a.txt"));
    // A mount point shown as the item itself is refused whole.
    const RemovalOutcome point = deletePermanently(shown(tmpfsPoint, ItemType::Folder), {}, {}, {});
    EXPECT_EQ(point.refused, "Not deleted: another file system is mounted here");
    EXPECT_TRUE(fs::exists(tmpfsPoint + "/on-usb.txt"));
}

TEST(ItemRemovalTest, WhatMayNotBeRemovedIsListedAndTheRestGoes) {
    FixtureTree scratch;
    const std::string tree = scratch.folder("tree");
    scratch.filledFile("tree/a.txt", 1);
    scratch.filledFile("tree/locked/kept.txt", 1);
    scratch.filledFile("tree/locked/also.txt", 1);
    scratch.filledFile("tree/z/b.txt", 1);
    // Root may remove entries whatever the folder's mode, so the deletion has to run as another
    // user. The tree is handed to "nobody" first, which leaves the locked folder as the one
    // obstacle. The walk does not list the folder it starts from, so that one is changed
    // separately.
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        for (const auto& entry : fs::recursive_directory_iterator(tree)) {
            ASSERT_EQ(lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        ASSERT_EQ(lchown(tree.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    // Removing an entry needs write permission on the folder that holds it, and 0555 takes that
    // away; the mode of the files themselves does not matter. It is set last, once the files are
    // in place.
    scratch.setMode("tree/locked", 0555);
    // The checks inside gather their failures as text, which is compared with the empty string
    // afterwards. No result at all means that the other user could not be taken on, and the test
    // is skipped.
    const auto failures = runUnprivileged([&] {
        Failures f;
        const ItemLookup lookup = lookAtItem(tree, ItemType::Folder);
        f.expect(lookup.item.has_value(), "the tree is there");
        if (!lookup.item) {
            return f.text;
        }
        const RemovalOutcome outcome = deletePermanently(*lookup.item, {}, {}, {});
        f.expect(!outcome.gone, "the tree stays");
        std::vector<std::string> listed;
        for (const RemovalProblem& problem : outcome.problems) {
            f.expect(problem.reason == "permission denied", problem.path + ": " + problem.reason);
            listed.push_back(problem.path);
        }
        std::sort(listed.begin(), listed.end());
        // Just the two files are listed, as they are the cause. The locked folder and the tree
        // stay because they are not empty, and are not listed as problems of their own.
        f.expect(listed == std::vector<std::string>{tree + "/locked/also.txt", tree + "/locked/kept.txt"},
                 "each file of the locked folder is listed");
        f.expect(!fs::exists(tree + "/a.txt") && !fs::exists(tree + "/z"), "the rest went");
        return f.text;
    });
    if (!failures) {
        GTEST_SKIP() << "could not run as an unprivileged user";
    }
    EXPECT_EQ(*failures, "");
    EXPECT_TRUE(fs::exists(tree + "/locked/kept.txt"));
    // Gives the write permission back, so that the scratch tree can be cleaned up when the test
    // ends.
    scratch.setMode("tree/locked", 0755);
}

TEST(ItemRemovalTest, AStopRequestEndsTheDeletionBetweenEntriesAndLeavesTheRest) {
    FixtureTree scratch;
    const std::string tree = scratch.folder("tree");
    for (int i = 0; i < 2000; ++i) {
        scratch.file("tree/f" + std::to_string(i));
    }
    std::stop_source stop;
    std::uint64_t reported = 0;
    const RemovalOutcome outcome =
        deletePermanently(shown(tree, ItemType::Folder), {}, stop.get_token(), [&](std::uint64_t removed) {
            reported = removed;
            stop.request_stop();
        });
    EXPECT_TRUE(outcome.stopped);
    EXPECT_FALSE(outcome.gone);
    EXPECT_TRUE(outcome.problems.empty());
    ASSERT_GT(reported, 0u);
    const auto left = static_cast<std::uint64_t>(std::distance(fs::directory_iterator(tree), {}));
    // What was reported and what is left must add up to 2000. If the last report said 500, then
    // 1500 files must remain: nothing went uncounted after the stop.
    EXPECT_EQ(left, 2000 - reported);
}

TEST(ItemRemovalTest, ADeepChainGoesWithFewDescriptorsAndNoRecursion) {
    FixtureTree scratch;
    // With 100000 folders inside one another, a descriptor held open for each level would run into
    // the limit set below, a function call for each could use up the stack, and the full path is
    // far longer than Linux accepts in one call.
    scratch.chain("deep", "d", 100000, 0, 1);
    const std::string tree = scratch.pathOf("deep");
    const ShownItem item = shown(tree, ItemType::Folder);
    // In a child, so that the low limit holds nothing else of the test's.
    const pid_t child = fork();
    if (child == 0) {
        const rlimit few{48, 48};
        const bool limited = setrlimit(RLIMIT_NOFILE, &few) == 0;
        const RemovalOutcome outcome = deletePermanently(item, {}, {}, {});
        // The child must leave through _exit: a normal return would run the rest of the test and
        // the scratch tree's destructor a second time. Its verdict travels as the exit status, 0
        // for success.
        _exit(limited && outcome.gone && outcome.problems.empty() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal, as by a stack overflow, did not exit normally, so it fails here
    // too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(fs::exists(tree));
}

// ---- Protected places ----

// A small hierarchy of the system's shape under a test root, with the places
// that protect it, so that nothing real is ever at stake.
struct TestRoot : TrashFixture {
    std::string root = scratch.folder("root");
    std::string alice = scratch.folder("root/home/alice");
    TestRoot() {
        // Set in the constructor because the paths come from `root` and `alice`. The three lists
        // differ in reach: `trees` protects a folder with all that is in it, `allowed` takes
        // /var/tmp out of that again, and `held` protects the folder itself while what lies in it
        // may go.
        places = {.trees = {{root + "/usr", ProtectedKind::System}, {root + "/var", ProtectedKind::System}},
                  .allowed = {root + "/var/tmp"},
                  .held = {{root, ProtectedKind::System},
                           {root + "/home", ProtectedKind::System},
                           {alice, ProtectedKind::Home},
                           {alice + "/Pictures", ProtectedKind::UserFolder}}};
        for (const char* folder : {"root/usr/local/bin", "root/var/tmp/x", "root/var/lib/db",
                                   "root/home/alice/Pictures/2026", "root/tmp"}) {
            scratch.folder(folder);
        }
        scratch.filledFile("root/usr/local/bin/tool", 10);
        scratch.filledFile("root/var/tmp/x/old.tmp", 10);
        scratch.filledFile("root/home/alice/notes.txt", 10);
        scratch.filledFile("root/home/alice/Pictures/2026/holiday.jpg", 10);
        scratch.filledFile("root/home/alice/Pictures/cat.jpg", 10);
    }
};

TEST(ItemRemovalTest, ProtectedFoldersAndFilesInSystemFoldersAreRefusedByTheCleanersRules) {
    TestRoot fixture;
    const std::string& root = fixture.root;
    const std::string& alice = fixture.alice;
    fixture.scratch.symlink("root/tmp/to-local", root + "/usr/local");
    struct Case {
        std::string path;
        ItemType type;
        std::string why; // after "Not deleted: " and "Not moved to the trash: "
    };
    // The cases go through the rules in turn: inside a protected tree, the top of one, a held
    // folder, and a folder above a held one, which would take it along. The home folder lies in
    // the held root/home, yet it is refused for its own sake, as being inside a held folder is no
    // reason.
    const Case cases[] = {
        {root + "/usr/local", ItemType::Folder, "it lies in the system folder " + root + "/usr"},
        {root + "/usr", ItemType::Folder, "it is the system folder " + root + "/usr"},
        {root + "/usr/local/bin/tool", ItemType::File, "it lies in the system folder " + root + "/usr"},
        {root + "/var/lib/db", ItemType::Folder, "it lies in the system folder " + root + "/var"},
        {alice, ItemType::Folder, "it is the home folder " + alice},
        {alice + "/Pictures", ItemType::Folder, "it is the user folder " + alice + "/Pictures"},
        {root + "/home", ItemType::Folder, "it is the system folder " + root + "/home"},
        {fixture.scratch.path(), ItemType::Folder, "it holds the system folder " + root},
    };
    for (const Case& c : cases) {
        const ShownItem item = shown(c.path, c.type);
        // The question alone gives the bare reason, and the two removals below put their own
        // prefixes before the same words.
        EXPECT_EQ(whyProtected(item, fixture.places), c.why) << "what the menu says first";
        const RemovalOutcome deleted = deletePermanently(item, fixture.places, {}, {});
        EXPECT_EQ(deleted.refused, "Not deleted: " + c.why) << c.path;
        const RemovalOutcome trashed = fixture.trashIt(item);
        EXPECT_EQ(trashed.refused, "Not moved to the trash: " + c.why) << c.path;
        EXPECT_FALSE(deleted.gone || trashed.gone) << c.path;
        EXPECT_TRUE(fs::exists(c.path)) << c.path;
    }
    EXPECT_TRUE(fs::exists(root + "/usr/local/bin/tool"));
    EXPECT_TRUE(fs::exists(alice + "/Pictures/2026/holiday.jpg"));
}

TEST(ItemRemovalTest, WhatLiesInAHomeOrATemporaryFolderMayGo) {
    TestRoot fixture;
    const std::string& alice = fixture.alice;
    struct Case {
        std::string path;
        ItemType type;
        bool trash;
    };
    // The order matters in the last two rows: old.tmp has to go before the folder x that holds it.
    // Everything here lies in a folder that may not go itself, such as Pictures, or in the part of
    // /var that is allowed.
    const Case cases[] = {
        {alice + "/notes.txt", ItemType::File, true},
        {alice + "/Pictures/cat.jpg", ItemType::File, false},
        {alice + "/Pictures/2026", ItemType::Folder, true},
        {fixture.root + "/var/tmp/x/old.tmp", ItemType::File, false},
        {fixture.root + "/var/tmp/x", ItemType::Folder, true},
    };
    for (const Case& c : cases) {
        const ShownItem item = shown(c.path, c.type);
        EXPECT_EQ(whyProtected(item, fixture.places), "") << c.path;
        const RemovalOutcome outcome =
            c.trash ? fixture.trashIt(item) : deletePermanently(item, fixture.places, {}, {});
        EXPECT_TRUE(outcome.gone) << c.path << ": " << outcome.refused;
        EXPECT_FALSE(fs::exists(c.path)) << c.path;
    }
}

TEST(ItemRemovalTest, ABindMountOfASystemFolderIsRefusedWhereverItIsMounted) {
    TestRoot fixture;
    const std::string point = fixture.scratch.folder("root/tmp/bound");
    ScopedMount bound(point, (fixture.root + "/usr/local").c_str());
    if (!bound.mounted()) {
        GTEST_SKIP() << "this machine does not allow bind mounts (needs CAP_SYS_ADMIN)";
    }
    // By its path this folder lies under root/tmp, where nothing is protected, and it is not the
    // mount point itself, so neither of those rules can refuse it. The reason names root/usr, so
    // the removal has to find out where the mounted folder really belongs.
    const RemovalOutcome folder =
        deletePermanently(shown(point + "/bin", ItemType::Folder), fixture.places, {}, {});
    EXPECT_EQ(folder.refused, "Not deleted: it lies in the system folder " + fixture.root + "/usr");
    const RemovalOutcome file =
        deletePermanently(shown(point + "/bin/tool", ItemType::File), fixture.places, {}, {});
    EXPECT_EQ(file.refused, "Not deleted: it lies in the system folder " + fixture.root + "/usr");
    EXPECT_TRUE(fs::exists(fixture.root + "/usr/local/bin/tool"));
}

} // namespace
