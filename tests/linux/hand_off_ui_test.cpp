// The views handing paths to the desktop's file manager, seen through
// stand-in helper programs on PATH, which only Linux's hand-off runs.
#include "app/app_state.h"
#include "drive_fixture.h"
#include "stand_in_helpers.h"
#include "tree_builder.h"
#include "ui_driver.h"
#include "views/folder_map.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr std::uint64_t mib = 1048576;

void publishTree(AppState& app, std::shared_ptr<FolderNode> root) {
    app.scan.publish(emptyCategoryRows(), {}, std::move(root));
}

void publishFiles(AppState& app, std::vector<LargeFileEntry> files) {
    app.scan.publish(emptyCategoryRows(), std::move(files), nullptr);
}

// The tree-node item of the folder named `name` in the last frame.
const DrawnItem* row(const UiDriver& ui, const std::string& name) {
    for (const DrawnItem& item : ui.items()) {
        if (item.label == name && item.window.find("/##tree_") != std::string::npos) {
            return &item;
        }
    }
    return nullptr;
}

// A point inside the folder's rectangle on the map, off the diagonals along
// which the triangles of a filled rectangle meet.
ImVec2 inside(const AppState& app, const FolderNode& node) {
    const MapRectangle r = app.views.map.rectangleOf(node);
    return ImVec2(r.x + r.width * 0.25f, r.y + r.height * 0.6f);
}

class HandOffTest : public ::testing::Test {
  protected:
    UiDriver ui;
    AppState app;
};

TEST_F(HandOffTest, OverviewDoubleClickOpensTheFolderUnderTheMouse) {
    StandInHelpers helpers;
    helpers.install("xdg-open");
    setDrive(app, 100, 50, 50);
    auto inner = makeFolder("/data/My Files/it's $(here)", 1000);
    publishTree(app,
                makeFolder("/", 0, {makeFolder("/data/My Files", 10, {inner}), makeFolder("/data/b", 500)}));
    ui.frame(app);
    ui.doubleClick(app, inside(app, *inner));
    EXPECT_EQ(helpers.calls("xdg-open", 1), (std::vector<std::vector<std::string>>{{inner->path()}}));
}

// The first click zooms the map into the folder, so the second lands on a
// folder inside it; the hand-off is of the folder the double-click began on.
TEST_F(HandOffTest, OverviewDoubleClickOnAFolderTheFirstClickZoomsIntoOpensThatFolder) {
    StandInHelpers helpers;
    helpers.install("xdg-open");
    setDrive(app, 100, 50, 50);
    auto outer = makeFolder("/data/outer", 0, {makeFolder("/data/outer/inner", 900)});
    publishTree(app, makeFolder("/data", 0, {outer, makeFolder("/data/b", 500)}));
    ui.frame(app);
    const MapTile* tile = nullptr;
    for (const MapTile& t : app.views.map.tiles()) {
        tile = t.folder == outer.get() && t.files == 0 ? &t : tile;
    }
    ASSERT_NE(tile, nullptr);
    ASSERT_GT(tile->header.height, 0);
    const ImVec2 onOuter(tile->header.x + 20, tile->header.y + tile->header.height * 0.5f);
    ui.doubleClick(app, onOuter);
    EXPECT_EQ(app.views.zoomed.lock(), outer);
    EXPECT_EQ(helpers.calls("xdg-open", 1), (std::vector<std::vector<std::string>>{{outer->path()}}));
}

TEST_F(HandOffTest, FoldersTabOpenInFileManagerHandsTheSelectedFoldersPath) {
    StandInHelpers helpers;
    app.activeTab = Tab::Folders;
    helpers.install("xdg-open");
    publishTree(app, makeFolder("/data", 0, {makeFolder("/data/it's a \"folder\"", 100)}));
    ui.frame(app);
    ui.click(app, row(ui, "it's a \"folder\"")->center());
    ui.clickItem(app, "Open in File Manager");
    EXPECT_EQ(helpers.calls("xdg-open", 1),
              (std::vector<std::vector<std::string>>{{"/data/it's a \"folder\""}}));
}

TEST_F(HandOffTest, LargeFilesTabDoubleClickOnThePathShowsTheFileButOnTheSizeDoesNothing) {
    StandInHelpers helpers;
    helpers.install("gdbus");
    app.activeTab = Tab::LargeFiles;
    publishFiles(app, {{"/data/film.mkv", 3 * 1024 * mib, CategoryId::Media}});
    ui.frame(app);
    const auto path = ui.glyphBounds(ImRect(8, 120, 900, 160));
    const auto size = ui.glyphBounds(ImRect(950, 120, 1060, 160));
    ASSERT_TRUE(path.has_value());
    ASSERT_TRUE(size.has_value());
    ui.doubleClick(app, size->GetCenter());
    EXPECT_TRUE(waitUntilNoChildren());
    EXPECT_TRUE(helpers.calls("gdbus").empty());
    ui.doubleClick(app, path->GetCenter());
    const auto calls = helpers.calls("gdbus", 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].at(8), "['file:///data/film.mkv']");
}

// A hand-off that reached no file manager is said beside the navigation
// bar, with what to do in its tooltip, once the helper has ended; the next
// hand-off that reaches one takes the line away.
TEST_F(HandOffTest, AFailedHandOffIsSaidUntilAHandOffSucceeds) {
    app.activeTab = Tab::Folders;
    publishTree(app, makeFolder("/data", 0, {makeFolder("/data/photos", 100)}));
    ui.frame(app);
    ui.click(app, row(ui, "photos")->center());
    const auto handOffWith = [&](int exitCode) {
        StandInHelpers helpers;
        helpers.install("xdg-open", exitCode);
        ui.clickItem(app, "Open in File Manager");
        EXPECT_EQ(helpers.calls("xdg-open", 1).size(), 1u);
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the reaper reports after reaping
        ui.frames(app, 2);
    };
    handOffWith(3);
    EXPECT_TRUE(ui.showsText("No file manager could be started"));
    const auto line = ui.glyphBounds(ImRect(ui.item("Ram").max.x, 0, ui.width(), ui.item("Ram").max.y));
    ASSERT_TRUE(line.has_value()) << "the line is right of the tabs";
    ui.moveMouse(line->GetCenter());
    ui.frames(app, 2);
    EXPECT_TRUE(ui.showsText("install xdg-utils")) << "the tooltip says what to do";
    handOffWith(0);
    EXPECT_FALSE(ui.showsText("No file manager could be started"));
}

} // namespace
