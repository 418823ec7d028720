/*
 * Drives the item menu through simulated input: a test publishes made-up scan results, draws a
 * frame, finds a row or tile in what was drawn, and right-clicks it or presses the menu key. The
 * labels in the popup are compared with the fixture's expected lists, and Copy Path is checked
 * through a string that stands in for the clipboard. Positions come from the last frame drawn, so
 * a frame must precede a lookup.
 */
#include "app/app_state.h"
#include "platform/wording.h"
#include "tree_builder.h"
#include "ui_driver.h"
#include "views/folder_map.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t mib = 1048576;

// Move, press and release each get a frame of their own, because Dear ImGui works out hovering and
// clicks from the input state of one frame at a time.
void rightClick(UiDriver& ui, AppState& app, ImVec2 position) {
    ui.moveMouse(position);
    ui.frame(app);
    ui.pressMouse(ImGuiMouseButton_Right);
    ui.frame(app);
    ui.releaseMouse(ImGuiMouseButton_Right);
    ui.frame(app);
}

// The menu's items, top to bottom, as the last frame drew them.
std::vector<std::string> menuItems(const UiDriver& ui) {
    std::vector<const DrawnItem*> shown;
    for (const DrawnItem& item : ui.items()) {
        // A label starting with "##" is an id that shows no text, so it is no menu item a user
        // could read.
        if (item.window.find("##Popup") != std::string::npos ||
            item.window.find("##tile") != std::string::npos) {
            if (!item.label.empty() && item.label.rfind("##", 0) != 0) {
                shown.push_back(&item);
            }
        }
    }
    // Sorting by the top edge makes the result the visible order, whatever order the items were
    // recorded in.
    std::sort(shown.begin(), shown.end(),
              [](const DrawnItem* a, const DrawnItem* b) { return a->min.y < b->min.y; });
    std::vector<std::string> labels;
    for (const DrawnItem* item : shown) {
        labels.push_back(item->label);
    }
    return labels;
}

// The window name is checked too, so that an equal label outside the tree is not taken for the
// row; null when no such row was drawn.
const DrawnItem* treeRow(const UiDriver& ui, const std::string& name) {
    for (const DrawnItem& item : ui.items()) {
        if (item.label == name && item.window.find("/##tree_") != std::string::npos) {
            return &item;
        }
    }
    return nullptr;
}

// The clipboard as the menu leaves it: a text of the test's own, so that no
// system clipboard (Wine's included) stands between the menu and the test.
std::string copied;

class ItemMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ImGuiPlatformIO& io = ImGui::GetPlatformIO();
        // These hooks are plain function pointers, so the lambdas cannot capture the fixture; that
        // is why the text lives at namespace scope.
        io.Platform_SetClipboardTextFn = [](ImGuiContext*, const char* text) { copied = text; };
        io.Platform_GetClipboardTextFn = [](ImGuiContext*) { return copied.c_str(); };
        // A marker no menu item copies: finding it unchanged proves that nothing was written.
        copied = "before";
    }
    std::string clipboard() const { return copied; }
    UiDriver ui;
    AppState app;
    const std::vector<std::string> fileItems{openInFileManagerText(), "Copy Path", moveToTrashText(),
                                             "Delete Permanently…"};
    const std::vector<std::string> folderItems{openInFileManagerText(), "Copy Path", moveToTrashText(),
                                               "Delete Permanently…", "Rescan This Folder"};
};

TEST_F(ItemMenuTest, ARightClickOnAFolderRowSelectsItAndCopiesItsPath) {
    auto photos = makeFolder("/data/photos", 600);
    auto root = makeFolder("/data", 0, {photos, makeFolder("/data/music", 400)});
    app.scan.publish(emptyCategoryRows(), {}, root);
    app.activeTab = Tab::Folders;
    ui.frame(app);
    const DrawnItem* row = treeRow(ui, "photos");
    ASSERT_NE(row, nullptr);
    rightClick(ui, app, row->center());
    EXPECT_EQ(app.views.selectedFolder.lock(), photos) << "the right click selects the row";
    EXPECT_EQ(menuItems(ui), folderItems);
    ui.clickItem(app, "Copy Path");
    EXPECT_EQ(clipboard(), photos->path());
    ui.frame(app);
    EXPECT_TRUE(menuItems(ui).empty()) << "the menu closes";
}

TEST_F(ItemMenuTest, TheMenuKeyOpensTheMenuOfTheSelectedRow) {
    auto music = makeFolder("/data/music", 400);
    auto root = makeFolder("/data", 0, {makeFolder("/data/photos", 600), music});
    app.scan.publish(emptyCategoryRows(), {}, root);
    app.activeTab = Tab::Folders;
    ui.frame(app);
    ui.click(app, treeRow(ui, "music")->center());
    ui.pressKeys(app, ImGuiKey_Menu);
    ui.frame(app);
    EXPECT_EQ(menuItems(ui), folderItems);
    ui.clickItem(app, "Copy Path");
    EXPECT_EQ(clipboard(), music->path());
}

TEST_F(ItemMenuTest, ALargeFilesPathIsCopiedAsItIsAndOneThatIsNotUtf8IsNotCopiedAtAll) {
    struct Case {
        std::string path;
        std::string copied;
    };
    // Percent signs and a hash must come through untouched. The byte 0xFF occurs nowhere in UTF-8,
    // so the second path must leave the marker "before" in place.
    for (const Case& c :
         {Case{"/data/%s film #1.mkv", "/data/%s film #1.mkv"}, Case{"/data/\xff.iso", "before"}}) {
        app.scan.publish(emptyCategoryRows(), {{c.path, 60 * mib, CategoryId::Media}}, nullptr);
        app.activeTab = Tab::LargeFiles;
        copied = "before";
        ui.frame(app);
        const auto row = ui.glyphBounds(ImRect(8, 120, 900, 160));
        ASSERT_TRUE(row.has_value());
        rightClick(ui, app, row->GetCenter());
        ASSERT_EQ(menuItems(ui), fileItems) << c.path;
        ui.clickItem(app, "Copy Path");
        EXPECT_EQ(clipboard(), c.copied) << c.path;
        // Both cases share one ui and app, so the menu has to be closed before the next right
        // click.
        ui.pressKeys(app, ImGuiKey_Escape);
    }
}

TEST_F(ItemMenuTest, AFolderMapTileHasTheFoldersMenuAndATileOfSmallFoldersNone) {
    std::vector<std::shared_ptr<FolderNode>> packages;
    // Each package is 1 of 2600 MB on the map, too small for a tile of its own, so the middle of
    // their parent falls on the tile that gathers them.
    for (int i = 0; i < 600; ++i) {
        packages.push_back(makeFolder("/nm/pkg" + std::to_string(i), mib));
    }
    auto modules = makeFolder("/nm", 0, packages);
    auto docs = makeFolder("/docs", 2000 * mib);
    app.scan.publish(emptyCategoryRows(), {}, makeFolder("/", 0, {docs, modules}));
    // Marked as queried so that the first frame does not ask for the real drive's capacity.
    app.driveStatus.queried = true;
    ui.frame(app);
    const MapRectangle d = app.views.map.rectangleOf(*docs);
    rightClick(ui, app, ImVec2(d.x + d.width / 2, d.y + d.height / 2));
    EXPECT_EQ(menuItems(ui), folderItems);
    ui.clickItem(app, "Copy Path");
    EXPECT_EQ(clipboard(), docs->path());

    const MapRectangle m = app.views.map.rectangleOf(*modules);
    rightClick(ui, app, ImVec2(m.x + m.width / 2, m.y + m.height / 2));
    EXPECT_TRUE(menuItems(ui).empty()) << "the small folders are not one folder to act on";
}

} // namespace
