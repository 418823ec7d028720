// Removing an item the user chose, on fixture folders made through Win32;
// under Wine the Recycle Bin is Wine's freedesktop.org trash in the build's
// own XDG_DATA_HOME (tests/CMakeLists.txt).
#include "fixture_tree.h"
#include "platform/item_removal.h"
#include "platform/windows/wide_text.h"
#include "windows/wine_unix.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <windows.h>

namespace {

// Any failure to read the attributes counts as absent, not just a missing path. A link is judged
// by itself and not by its target, so a link whose target is gone still exists here.
bool exists(const std::string& path) {
    return GetFileAttributesW(extendedPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Takes the snapshot that a removal later compares with what is on disk, so it has to be called
// before a test changes the item. If the lookup fails, the test is marked as failed and goes on
// with an item that has an empty identity.
ShownItem shown(const std::string& path, ItemType type) {
    const ItemLookup lookup = lookAtItem(path, type);
    EXPECT_TRUE(lookup.item.has_value()) << path << ": " << lookup.why;
    return lookup.item.value_or(ShownItem{.path = path, .type = type, .identity = {}});
}

// Passed as the environment lookup, it makes every variable look unset, so the outcome does not
// depend on the variables of the machine running the test.
const char* noEnvironment(const char*) {
    return nullptr;
}

// Where Wine's trash keeps what it was given, as a Windows path; nothing
// outside Wine.
std::optional<std::string> wineTrashFiles() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // Only an absolute Unix path can be put behind Z:, the drive Wine maps to the Unix root by
    // default.
    if (!unixPathOf(L"C:\\") || data == nullptr || data[0] != '/') {
        return std::nullopt;
    }
    // With XDG_DATA_HOME set to /build/data this becomes Z:\build\data\Trash\files\, whose closing
    // separator lets callers append a name directly.
    std::string path = std::string("Z:") + data + "/Trash/files/";
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// A name no earlier run left in the trash.
std::string uniqueName(const std::string& stem) {
    // The process id separates runs and the tick count separates calls. Two calls within one tick
    // get the same suffix, so they need different stems. A leftover of the same name could make
    // the look into the trash succeed without this run's item having arrived.
    return stem + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64());
}

TEST(ItemRemovalWindowsTest, AFileAndAFolderGoToTheRecycleBin) {
    FixtureTree tree;
    const std::string fileName = uniqueName("file") + ".txt";
    const std::string folderName = uniqueName("folder");
    const std::string file = tree.filledFile(fileName, 100);
    const std::string folder = tree.folder(folderName);
    tree.filledFile(folderName + "/sub/inner.txt", 10);

    for (const auto& [path, type] : {std::pair{file, ItemType::File}, std::pair{folder, ItemType::Folder}}) {
        const ShownItem item = shown(path, type);
        const TrashPlace place = trashFor(item, noEnvironment);
        EXPECT_TRUE(place.available) << place.why;
        const RemovalOutcome outcome = moveToTrash(item, {}, noEnvironment, std::chrono::system_clock::now());
        EXPECT_TRUE(outcome.gone) << path << ": " << outcome.refused;
        EXPECT_TRUE(outcome.refused.empty()) << outcome.refused;
        EXPECT_FALSE(exists(path)) << path;
    }
    // Outside Wine the test rests on the outcome and on the item having left its old path. Under
    // Wine it also looks for the item in the trash, with the folder's contents still inside it.
    if (const auto trash = wineTrashFiles()) {
        EXPECT_TRUE(exists(*trash + fileName)) << *trash + fileName;
        EXPECT_TRUE(exists(*trash + folderName + "\\sub\\inner.txt"));
    }
}

TEST(ItemRemovalWindowsTest, DeletingATreeRemovesReadOnlyFilesAndLinksAsThemselves) {
    FixtureTree tree;
    // Lies outside the tree but can be reached through tree/link, so it survives only if the link
    // is not followed.
    const std::string precious = tree.filledFile("outside/precious.doc", 5000);
    const std::string top = tree.folder("tree");
    tree.filledFile("tree/a.txt", 1);
    tree.filledFile("tree/sub/deeper/b.txt", 1);
    const std::string readOnly = tree.filledFile("tree/sub/read-only.txt", 1);
    // DeleteFileW refuses a read-only file with access denied, so this file goes only if the
    // removal deals with the attribute.
    ASSERT_TRUE(SetFileAttributesW(extendedPath(readOnly).c_str(), FILE_ATTRIBUTE_READONLY));
    tree.symlink("tree/link", tree.pathOf("outside"));

    std::uint64_t reported = 0;
    // The empty places protect nothing, and a default stop token can never ask for a stop. Each
    // progress call overwrites `reported`, which leaves the last number given.
    const RemovalOutcome outcome =
        deletePermanently(shown(top, ItemType::Folder), {}, {}, [&](std::uint64_t n) { reported = n; });
    EXPECT_TRUE(outcome.refused.empty()) << outcome.refused;
    EXPECT_FALSE(outcome.stopped);
    EXPECT_TRUE(exists(precious));
    for (const char* gone : {"tree/a.txt", "tree/sub/deeper", "tree/sub/read-only.txt"}) {
        EXPECT_FALSE(exists(tree.pathOf(gone))) << gone;
    }
    if (folderLinksCanBeRemoved()) {
        EXPECT_TRUE(outcome.gone);
        EXPECT_TRUE(outcome.problems.empty());
        EXPECT_FALSE(exists(top));
        EXPECT_EQ(reported, 8u); // three files, a link, two folders, the tree
    } else {
        // Wine's link to a folder is a Unix link that Win32 cannot remove:
        // it stays, listed, and so does what holds it.
        EXPECT_FALSE(outcome.gone);
        // Must be an ASSERT, because the next line reads the first problem and there may be none.
        ASSERT_EQ(outcome.problems.size(), 1u);
        EXPECT_EQ(outcome.problems[0].path, tree.pathOf("tree/link"));
        EXPECT_EQ(reported, 5u); // three files, two folders
    }
}

// The stop is requested from within the first progress report, while files should still be left.
// The last number reported must match the disk exactly: if it were 200, then 400 files must
// remain.
TEST(ItemRemovalWindowsTest, AStopRequestLeavesWhatWasNotReached) {
    FixtureTree tree;
    const std::string top = tree.folder("tree");
    for (int i = 0; i < 600; ++i) {
        tree.file("tree/f" + std::to_string(i));
    }
    std::stop_source stop;
    std::uint64_t reported = 0;
    const RemovalOutcome outcome =
        deletePermanently(shown(top, ItemType::Folder), {}, stop.get_token(), [&](std::uint64_t n) {
            reported = n;
            stop.request_stop();
        });
    EXPECT_TRUE(outcome.stopped);
    EXPECT_FALSE(outcome.gone);
    // Without this the count below would also hold for a removal that stopped before deleting
    // anything.
    ASSERT_GT(reported, 0u);
    int left = 0;
    for (int i = 0; i < 600; ++i) {
        left += exists(tree.pathOf("tree/f" + std::to_string(i))) ? 1 : 0;
    }
    EXPECT_EQ(static_cast<std::uint64_t>(left), 600 - reported);
}

// Each case takes the snapshot, changes the disk behind it and then asks for the removal. The
// removal must refuse with a reason and leave both the bystander and whatever now stands at the
// shown path.
TEST(ItemRemovalWindowsTest, AnItemThatIsNoLongerTheOneShownIsNeverTouched) {
    struct Case {
        const char* what;
        std::string shownPath;
        ItemType type;
        std::function<void(FixtureTree&)> change;
    };
    const Case cases[] = {
        // Made before the first goes, so that it cannot be given the same
        // file number (Wine's are the Unix inodes, which are reused).
        {"the file replaced by another", "victim/f.txt", ItemType::File,
         [](FixtureTree& t) {
             t.filledFile("victim/new.txt", 7);
             MoveFileExW(extendedPath(t.pathOf("victim/new.txt")).c_str(),
                         extendedPath(t.pathOf("victim/f.txt")).c_str(), MOVEFILE_REPLACE_EXISTING);
         }},
        {"the folder replaced by another", "victim", ItemType::Folder,
         [](FixtureTree& t) {
             // A rename keeps the folder's identity, so the folder shown now lives at "moved" and
             // a different one answers to its old path.
             MoveFileW(extendedPath(t.pathOf("victim")).c_str(), extendedPath(t.pathOf("moved")).c_str());
             t.filledFile("victim/f.txt", 7);
         }},
        {"the folder swapped for a link", "victim", ItemType::Folder,
         [](FixtureTree& t) {
             MoveFileW(extendedPath(t.pathOf("victim")).c_str(), extendedPath(t.pathOf("moved")).c_str());
             // Following this link would reach precious/keep.txt, which the loop checks after each
             // attempt.
             t.symlink("victim", t.pathOf("precious"));
         }},
        {"the folder above swapped for a link", "victim/f.txt", ItemType::File,
         [](FixtureTree& t) {
             MoveFileW(extendedPath(t.pathOf("victim")).c_str(), extendedPath(t.pathOf("moved")).c_str());
             // The path still leads to the very file that was shown, so comparing the file's
             // identity alone would find nothing changed. The refusal has to come from the link
             // above it.
             t.symlink("victim", t.pathOf("moved"));
         }},
    };
    for (const Case& c : cases) {
        for (const bool permanently : {false, true}) {
            // A fresh tree for each attempt, since `change` moves or replaces what the next
            // attempt starts from.
            FixtureTree tree;
            tree.filledFile("precious/keep.txt", 4);
            tree.filledFile("victim/f.txt", 1);
            const ShownItem item = shown(tree.pathOf(c.shownPath), c.type);
            c.change(tree);
            const RemovalOutcome outcome =
                permanently ? deletePermanently(item, {}, {}, {}) : moveToTrash(item, {}, noEnvironment, {});
            const std::string what = std::string(c.what) + (permanently ? ", deleted" : ", recycled");
            EXPECT_FALSE(outcome.gone) << what;
            EXPECT_FALSE(outcome.refused.empty()) << what;
            EXPECT_TRUE(exists(tree.pathOf("precious/keep.txt"))) << what;
            EXPECT_TRUE(exists(tree.pathOf(c.shownPath))) << what;
        }
    }
}

// The expected type matters as much as the path: the same file is accepted as a File and refused
// as a Folder. A link is refused although its target is a folder, and a path with ".." is refused
// although it would lead to f.txt.
TEST(ItemRemovalWindowsTest, LookingAtAPathTellsWhatItIsNow) {
    FixtureTree tree;
    const std::string file = tree.filledFile("f.txt", 1);
    const std::string folder = tree.folder("d");
    tree.symlink("link", folder);
    struct Case {
        std::string path;
        ItemType expected;
        std::string why;
    };
    const Case cases[] = {
        {file, ItemType::File, ""},
        {folder, ItemType::Folder, ""},
        {tree.pathOf("link"), ItemType::Folder, "It is now a link"},
        {tree.pathOf("missing"), ItemType::File, "It is no longer there"},
        {file, ItemType::Folder, "It is no longer a folder"},
        {folder, ItemType::File, "It is no longer a file"},
        {"relative\\f.txt", ItemType::File, "This is not a full path to a file or a folder"},
        {tree.pathOf("d\\..\\f.txt"), ItemType::File, "This is not a full path to a file or a folder"},
    };
    for (const Case& c : cases) {
        const ItemLookup lookup = lookAtItem(c.path, c.expected);
        EXPECT_EQ(lookup.why, c.why) << c.path;
        // An item comes back exactly when there is no reason against it, so callers can test
        // either one.
        EXPECT_EQ(lookup.item.has_value(), c.why.empty()) << c.path;
    }
}

TEST(ItemRemovalWindowsTest, ProtectedFoldersAndFilesInSystemFoldersAreRefused) {
    FixtureTree tree;
    const std::string windows = tree.folder("Windows");
    const std::string profile = tree.folder("Users/ann");
    const std::string tool = tree.filledFile("Windows/System32/tool.dll", 10);
    const std::string notes = tree.filledFile("Users/ann/notes.txt", 10);
    // The places are folders of the fixture, so no real system folder is at stake. `trees` covers
    // what lies below a folder, as System32 and tool.dll show. `held` covers the folder itself and
    // those above it, such as Users, but not its contents, so notes.txt can be deleted.
    const ProtectedPlaces places{.trees = {{windows, ProtectedKind::System}},
                                 .allowed = {windows + "\\Temp"},
                                 .held = {{profile, ProtectedKind::Home}}};
    struct Case {
        std::string path;
        ItemType type;
        std::string why;
    };
    const Case cases[] = {
        {windows + "\\System32", ItemType::Folder, "it lies in the system folder " + windows},
        {tool, ItemType::File, "it lies in the system folder " + windows},
        {profile, ItemType::Folder, "it is the home folder " + profile},
        {tree.pathOf("Users"), ItemType::Folder, "it holds the home folder " + profile},
    };
    for (const Case& c : cases) {
        const RemovalOutcome outcome = deletePermanently(shown(c.path, c.type), places, {}, {});
        // The whole sentence is compared, so a change to the wording or to the folder it names
        // fails here.
        EXPECT_EQ(outcome.refused, "Not deleted: " + c.why) << c.path;
        EXPECT_TRUE(exists(c.path)) << c.path;
    }
    // A file in a home folder may go.
    EXPECT_TRUE(deletePermanently(shown(notes, ItemType::File), places, {}, {}).gone);
    EXPECT_FALSE(exists(notes));
}

} // namespace
