/*
 * Drives the trash, permanent-delete and rescan actions of the Folders tab through simulated mouse
 * and keyboard input, then checks the disk, the published tree and the items drawn in the last
 * frame. A small tree is scanned first; a test then uses a row's menu or the Delete key and
 * answers the confirmation. The work goes on beside the drawing, so frames have to be drawn until
 * it is taken in before results are looked at. Tests that remove or rescan something end by
 * comparing the published totals with a fresh scan, which catches sums that were edited wrongly.
 */
#include "app/app_state.h"
#include "common/format_size.h"
#include "fixture_tree.h"
#include "platform/wording.h"
#include "scan/tree_edit.h"
#include "scan_waiting.h"
#include "ui_driver.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t mib = 1048576;

// Finds the first item with exactly this label whose window name contains `window`; the empty
// default is contained in every name, so it accepts all windows. The result points into the
// driver's items, so read it before drawing another frame.
const DrawnItem* drawn(const UiDriver& ui, const std::string& label, const std::string& window = "") {
    for (const DrawnItem& item : ui.items()) {
        if (item.label == label && item.window.find(window) != std::string::npos) {
            return &item;
        }
    }
    return nullptr;
}

// The disk views of a tree scanned from a fixture on the disk (a system
// folder of the memory file system would be refused), its home trash on the
// same file system, and no protected folder but the fixture's own "system".
class ItemActionsTest : public ::testing::Test {
  protected:
    // Everything is made before the scan, so the scanned figures hold it: "data" has 3000 + 5000 +
    // 7000 + 4096 = 19096 bytes. No Trash folder is made, so one that turns up later comes from a
    // removal.
    void SetUp() override {
        tree.filledFile("data/keep.txt", 3000);
        tree.filledFile("data/old/a.bin", 5000);
        tree.filledFile("data/old/b.bin", 7000);
        tree.filledFile("data/film.mkv", 4096);
        tree.filledFile("system/tool", 100);
        tree.folder("home/.local/share");
        dataHome = tree.pathOf("home/.local/share");
        // The returned pointer leads into the `dataHome` member, which lives as long as the
        // fixture. Other variables read as unset, so nothing of the real user's environment gets
        // in.
        app.items.environment = [this](const char* name) -> const char* {
            return std::string(name) == "XDG_DATA_HOME" ? dataHome.c_str() : nullptr;
        };
        app.items.findProtectedPlaces = [this] {
            ProtectedPlaces places;
            places.trees.push_back({tree.pathOf("system"), ProtectedKind::System});
            return places;
        };
        app.driveStatus.queried = true;
        app.scan.startScan(tree.path());
        ASSERT_TRUE(waitForScanEnd(app.scan));
        app.activeTab = Tab::Folders;
        ui.frame(app);
    }

    // Draws frames until the removal or rescan under way has been taken in.
    void finishItemWork() {
        // The deadline makes work that never ends fail the assertion below instead of hanging the
        // run.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (itemWorkRunning(app.items) && std::chrono::steady_clock::now() < deadline) {
            ui.frame(app);
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_FALSE(itemWorkRunning(app.items));
        ui.frames(app, 2);
    }

    // Move, press and release each get a frame of their own, as the interface works out hovering
    // and clicks from one frame to the next.
    void openRowMenu(const std::string& name) {
        const DrawnItem* row = drawn(ui, name, "/##tree_");
        ASSERT_NE(row, nullptr) << name;
        ui.moveMouse(row->center());
        ui.frame(app);
        ui.pressMouse(ImGuiMouseButton_Right);
        ui.frame(app);
        ui.releaseMouse(ImGuiMouseButton_Right);
        ui.frame(app);
    }

    // The row must be drawn already, so a nested folder can be opened only after the one that
    // holds it.
    void openFolder(const std::string& name) {
        const DrawnItem* row = drawn(ui, name, "/##tree_");
        ASSERT_NE(row, nullptr) << name;
        // The arrow at the row's left opens it.
        ui.click(app, ImVec2(row->min.x + 8, row->center().y));
        ui.frame(app);
    }

    // The published figures against a new scan of the same tree.
    void expectSameAsAFreshScan() {
        // Scans what is on the disk now into a state of its own. The loop goes over the fresh
        // scan's categories, and `at` throws when the published results lack one of them, which
        // fails the test as well.
        ScanState fresh;
        fresh.startScan(tree.path());
        ASSERT_TRUE(waitForScanEnd(fresh));
        const auto now = app.scan.results();
        const auto then = fresh.results();
        EXPECT_EQ(now->root->totalSize, then->root->totalSize);
        EXPECT_EQ(now->root->allocatedSize, then->root->allocatedSize);
        EXPECT_EQ(now->root->fileCount, then->root->fileCount);
        for (const auto& [id, row] : then->categories) {
            EXPECT_EQ(now->categories.at(id).totalSize, row.totalSize) << row.label;
            EXPECT_EQ(now->categories.at(id).fileCount, row.fileCount) << row.label;
        }
    }

    // Members are destroyed in reverse order, so the app goes while `tree` and `dataHome`, which
    // its lambdas use, still exist.
    FixtureTree tree{FixtureStorage::Disk};
    std::string dataHome;
    UiDriver ui;
    AppState app;
};

TEST_F(ItemActionsTest, AFileMovedToTheTrashLeavesTheTreeAndLandsInTheHomeTrash) {
    openFolder("data");
    const std::uint64_t before = folderNamed(app.scan.results()->root, {tree.path(), "data"})->totalSize;
    openRowMenu("keep.txt");
    ui.clickItem(app, moveToTrashText());
    ui.frame(app);
    // The menu entry and the confirming button bear the same text, so the window's title tells
    // them apart.
    ASSERT_NE(drawn(ui, moveToTrashText(), moveToTrashQuestion()), nullptr) << "a confirmation comes first";
    EXPECT_TRUE(fs::exists(tree.pathOf("data/keep.txt"))) << "nothing moves before it is confirmed";
    ui.clickItem(app, moveToTrashText());
    finishItemWork();

    EXPECT_FALSE(fs::exists(tree.pathOf("data/keep.txt")));
    EXPECT_TRUE(fs::exists(dataHome + "/Trash/files/keep.txt"));
    EXPECT_TRUE(fs::exists(dataHome + "/Trash/info/keep.txt.trashinfo"));
    // "data" goes from 19096 to 16096 bytes; the file still counts in the whole tree, as the trash
    // lies under "home".
    EXPECT_EQ(folderNamed(app.scan.results()->root, {tree.path(), "data"})->totalSize, before - 3000);
    EXPECT_NE(
        folderNamed(app.scan.results()->root, {tree.path(), "home", ".local", "share", "Trash", "files"}),
        nullptr)
        << "the trash inside the scanned tree is scanned again, as a rescan would find it";
    EXPECT_EQ(drawn(ui, "keep.txt", "/##tree_"), nullptr) << "the row is gone without a rescan";
    expectSameAsAFreshScan();
}

TEST_F(ItemActionsTest, AFolderDeletedPermanentlyIsGoneWithWhatItHeld) {
    openFolder("data");
    openRowMenu("old");
    ui.clickItem(app, "Delete Permanently…");
    ui.frame(app);
    ASSERT_TRUE(app.items.confirming.has_value());
    // The two files in "old" have 5000 + 7000 = 12000 bytes.
    EXPECT_EQ(describeEntry(app.items.confirming->entry), "\"old\" (" + formatSize(12000) + ", 2 files)")
        << "the confirmation names what goes";
    ASSERT_NE(drawn(ui, "Delete Permanently", "Delete Permanently?"), nullptr);
    ui.clickItem(app, "Delete Permanently");
    finishItemWork();

    EXPECT_FALSE(fs::exists(tree.pathOf("data/old")));
    EXPECT_FALSE(fs::exists(dataHome + "/Trash/files/old"));
    EXPECT_EQ(drawn(ui, "old", "/##tree_"), nullptr);
    expectSameAsAFreshScan();
}

TEST_F(ItemActionsTest, TheDeleteKeyAsksFirstAndCancelLeavesEverything) {
    openFolder("data");
    ui.click(app, drawn(ui, "film.mkv", "/##tree_")->center());
    ui.pressKeys(app, ImGuiKey_Delete);
    ui.frame(app);
    ASSERT_TRUE(app.items.confirming.has_value());
    EXPECT_EQ(app.items.confirming->entry.path, tree.pathOf("data/film.mkv"));
    ui.clickItem(app, "Cancel");
    ui.frames(app, 2);
    EXPECT_FALSE(app.items.confirming.has_value());
    EXPECT_FALSE(itemWorkRunning(app.items));
    EXPECT_TRUE(fs::exists(tree.pathOf("data/film.mkv")));
    EXPECT_NE(drawn(ui, "film.mkv", "/##tree_"), nullptr);
}

TEST_F(ItemActionsTest, AFileReplacedByALinkAfterTheConfirmationOpenedIsLeftAlone) {
    openFolder("data");
    openRowMenu("film.mkv");
    ui.clickItem(app, moveToTrashText());
    ui.frame(app);
    // The swap falls between the question and the answer. The link leads to the protected tool, so
    // a removal that followed it would hit a file nobody chose.
    fs::remove(tree.pathOf("data/film.mkv"));
    fs::create_symlink(tree.pathOf("system/tool"), tree.pathOf("data/film.mkv"));
    ui.clickItem(app, moveToTrashText());
    finishItemWork();

    EXPECT_TRUE(fs::is_symlink(tree.pathOf("data/film.mkv")));
    EXPECT_TRUE(fs::exists(tree.pathOf("system/tool")));
    ASSERT_TRUE(app.items.report.has_value()) << "the user is told why nothing happened";
    EXPECT_NE(drawn(ui, "Close"), nullptr);
}

TEST_F(ItemActionsTest, AProtectedFolderIsNeitherOfferedNorDeletedByKey) {
    openRowMenu("system");
    // The entries are clicked rather than looked for, so the test holds whether they are absent or
    // drawn disabled.
    ui.clickItem(app, "Delete Permanently…");
    ui.clickItem(app, moveToTrashText());
    ui.frame(app);
    EXPECT_FALSE(app.items.confirming.has_value()) << "the menu offers no removal of a protected folder";
    ui.pressKeys(app, ImGuiKey_Escape);

    ui.click(app, drawn(ui, "system", "/##tree_")->center());
    ui.pressKeys(app, ImGuiKey_Delete);
    ui.frame(app);
    EXPECT_FALSE(app.items.confirming.has_value());
    ASSERT_TRUE(app.items.report.has_value()) << "the key says why nothing happens";
    EXPECT_NE(app.items.report->text.find(tree.pathOf("system")), std::string::npos)
        << app.items.report->text;
    EXPECT_TRUE(fs::exists(tree.pathOf("system/tool")));
}

TEST_F(ItemActionsTest, RescanThisFolderTakesInWhatChangedAndKeepsTheSelection) {
    openFolder("data");
    openRowMenu("old");
    // The right click that opened the menu has selected the row too.
    ASSERT_EQ(app.views.selectedFolder.lock()->name, "old");
    // One file comes and one goes, so the count stays at 2 (b.bin and c.bin) and the comparison of
    // sizes at the end has to show the change.
    tree.filledFile("data/old/c.bin", 2 * mib);
    fs::remove(tree.pathOf("data/old/a.bin"));
    ui.clickItem(app, "Rescan This Folder");
    finishItemWork();

    const auto selected = app.views.selectedFolder.lock();
    ASSERT_NE(selected, nullptr) << "the selection stays on the folder scanned again";
    EXPECT_EQ(selected->path(), tree.pathOf("data/old"));
    EXPECT_EQ(selected->fileCount, 2u);
    EXPECT_NE(drawn(ui, "data", "/##tree_"), nullptr) << "what was open stays open";
    expectSameAsAFreshScan();
}

} // namespace
