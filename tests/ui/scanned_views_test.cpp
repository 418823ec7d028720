// The views drawing what a real scan of a small fixture tree published.
#include "app/app_state.h"
#include "drive_fixture.h"
#include "fixture_tree.h"
#include "platform/volume.h"
#include "scan_waiting.h"
#include "ui_driver.h"
#include "views/overview_figures.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>

namespace {

constexpr std::uint64_t mib = 1048576;

// Starts a scan and hands back what waitForScanEnd reports within a limit of 60 seconds. The tests
// assert the result before they read app.scan.results(), so that their checks look at a finished
// tree.
bool finishScan(AppState& app, const std::string& path) {
    app.scan.startScan(path);
    return waitForScanEnd(app.scan, std::chrono::seconds(60));
}

// Finds a row of the drawn folder tree by its exact label, or gives null when none is drawn. The
// window's path must hold "/##tree_" as well, so the same name drawn in another window does not
// count. The pointer leads into ui.items(), so look the row up again once another frame is drawn.
const DrawnItem* treeRow(const UiDriver& ui, const std::string& name) {
    for (const DrawnItem& item : ui.items()) {
        if (item.label == name && item.window.find("/##tree_") != std::string::npos) {
            return &item;
        }
    }
    return nullptr;
}

class ScannedViewsTest : public ::testing::Test {
  protected:
    // Three files lie over the 50 MB limit of the Large Files tab (80, 70 and 60 MB) and three far
    // below it. By category they come to 82 MB of media, 60 MB and 3000 bytes of documents, and
    // 5000 bytes of junk.
    void SetUp() override {
        fixture.file("videos/holiday.mp4", 80 * mib);
        // The upper-case extension has to count as media too: the overview test expects 2 files
        // and 82.0 MB there.
        fixture.file("videos/clip.MKV", 2 * mib);
        // The "%s" would be mangled if the name were ever passed as a printf-style format; the
        // Large Files test looks for it unchanged.
        fixture.file("docs/report 100%s.pdf", 60 * mib);
        fixture.file("docs/notes.txt", 3000);
        fixture.file("cache/old.tmp", 5000);
        fixture.file("deep/" + std::string(60, 'n') + "/big.iso", 70 * mib);
        // A last query an hour ahead keeps the drive status from being refreshed while the test
        // runs, since a new query waits until two seconds after the last one. The figures set
        // below therefore stay.
        app.driveStatus.queried = true;
        app.driveStatus.lastQuery = std::chrono::steady_clock::now() + std::chrono::hours(1);
        app.driveStatus.totalGb = 10;
        app.driveStatus.usedGb = 1;
        ASSERT_TRUE(finishScan(app, fixture.path()));
    }
    // Members are destroyed in reverse order: the app goes first and the folder tree on disk last.
    FixtureTree fixture;
    UiDriver ui;
    AppState app;
};

TEST_F(ScannedViewsTest, OverviewShowsTheBreakdownAndTheMapInCategoryColours) {
    // Parks the mouse away from the map. A hovered tile is painted in a brighter, less translucent
    // colour, and the colour check below expects the plain one.
    ui.moveMouse(ImVec2(5, 795));
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("CATEGORY BREAKDOWN"));
    EXPECT_TRUE(ui.showsText("Media (.mp4, .jpg, .mp3)\n   2 files - 82.0 MB"));
    EXPECT_TRUE(ui.showsText("Documents (.pdf, .docx)\n   2 files - 60.0 MB"));
    // 5000 bytes are 4.88 KB, shown rounded to 5 KB.
    EXPECT_TRUE(ui.showsText("Junk Files (.tmp, .log)\n   1 files - 5 KB"));
    EXPECT_FALSE(ui.showsText("Applications"));
    EXPECT_FALSE(ui.showsText("Run a scan to see the folder map."));

    // Holding the root by shared_ptr keeps the tree alive, and with it the `folder` reference
    // taken from it.
    const std::shared_ptr<FolderNode> root = app.scan.results()->root;
    ASSERT_NE(root, nullptr);
    const auto videos = std::find_if(root->children.begin(), root->children.end(),
                                     [](const auto& child) { return child->name == "videos"; });
    ASSERT_NE(videos, root->children.end());
    const FolderNode& folder = **videos;
    // Media fill over the pane: (63, 191, 140) at 180/255 over (31, 31, 38).
    const MapRectangle drawn = app.views.map.rectangleOf(folder);
    // Worked for red: 63 x 180/255 + 31 x 75/255 = 44.5 + 9.1, which rounds to 54. Green and blue
    // come to 144 and 110 the same way.
    EXPECT_EQ(ui.colorAt(ImVec2(drawn.x + drawn.width * 0.25f, drawn.y + drawn.height * 0.6f)),
              (UiDriver::Color{54, 144, 110}));
}

TEST_F(ScannedViewsTest, LargeFilesListsTheScannedFilesLargestFirst) {
    app.activeTab = Tab::LargeFiles;
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("LARGE FILES (3 found, 50 MB+)"));
    const auto holiday = ui.text().find("holiday.mp4 80.0 MB Media");
    const auto iso = ui.text().find("big.iso 70.0 MB Other");
    const auto report = ui.text().find(fixture.pathOf("docs/report 100%s.pdf") + " 60.0 MB Document");
    // Each position is checked before the order is compared: npos is the largest value of its
    // type, so a missing row would otherwise pass as "later".
    ASSERT_NE(holiday, std::string::npos) << ui.text();
    ASSERT_NE(iso, std::string::npos) << ui.text();
    ASSERT_NE(report, std::string::npos) << ui.text();
    EXPECT_LT(holiday, iso);
    EXPECT_LT(iso, report);
}

// A selection is held by name into each new tree, never by the node of a
// released one: it follows a rescan to the same folder, and ends with a
// finished tree that no longer has it.
TEST_F(ScannedViewsTest, ASelectionFollowsARescanAndEndsWhereItsFolderIsGone) {
    app.activeTab = Tab::Folders;
    ui.frame(app);
    ASSERT_NE(treeRow(ui, "videos"), nullptr);
    ui.click(app, treeRow(ui, "videos")->center());
    EXPECT_TRUE(ui.showsText("Path:        " + fixture.pathOf("videos")));

    ASSERT_TRUE(finishScan(app, fixture.path()));
    ui.frames(app, 2); // under AddressSanitizer a use of the released tree would fail here
    const auto selected = app.views.selectedFolder.lock();
    ASSERT_NE(selected, nullptr);
    // A locked pointer alone would not prove the move to the new tree, as an old node may still
    // have an owner. Its parent would then be the old root, not this one.
    EXPECT_EQ(selected->parent, app.scan.results()->root.get()) << "a node of the new tree";
    EXPECT_TRUE(ui.showsText("Path:        " + fixture.pathOf("videos")));

    std::filesystem::remove_all(fixture.pathOf("videos"));
    ASSERT_TRUE(finishScan(app, fixture.path()));
    ui.frames(app, 2);
    EXPECT_TRUE(app.views.selectedFolder.expired());
    EXPECT_TRUE(ui.showsText("Select a folder from the tree to see details."));
    EXPECT_EQ(treeRow(ui, "videos"), nullptr);
    // The row of "docs" shows that the tree is still drawn, so the missing "videos" row is not due
    // to an empty pane.
    ASSERT_NE(treeRow(ui, "docs"), nullptr);
}

// The lines a scan's state gives the views in place of their content, and
// the mark on what a stopped scan gathered, on real scans of small trees.
const std::string scanningText = "Scanning\xE2\x80\xA6";
const std::string stoppedLine = "Stopped: partial results";
const std::string nothingText = "Nothing here takes space";
const Tab everyDiskView[] = {Tab::Overview, Tab::Folders, Tab::LargeFiles};

// Where the first of `markers` stands in `text`.
std::size_t firstOf(const std::string& text, std::initializer_list<const char*> markers) {
    // Starting from npos, the largest value, lets a marker that is found win over one that is not.
    // With none found the result stays npos.
    std::size_t first = std::string::npos;
    for (const char* marker : markers) {
        first = std::min(first, text.find(marker));
    }
    return first;
}

class ScanMessagesTest : public ::testing::Test {
  protected:
    // The scan root is the fixture's path, from which the stop test builds the scan button's
    // label.
    void SetUp() override {
        setDrive(app, 10, 1, 10);
        app.scanRoot = fixture.path();
    }
    // Draws one frame with the tab open; the checks that follow read that frame.
    void show(Tab tab) {
        app.activeTab = tab;
        ui.frame(app);
    }
    FixtureTree fixture;
    UiDriver ui;
    AppState app;
};

TEST_F(ScanMessagesTest, WhileAScanRunsTheFoldersAndLargeFilesTabsSayScanningAndAFinishedOneIsNotStopped) {
    for (const char* name : {"a/one.txt", "a/two.txt", "b/three.txt"}) {
        fixture.file(name, 4096);
    }
    ScanHold hold(app.scan);
    ASSERT_TRUE(hold.start(fixture.path())) << "the scan ended before its first news";
    for (const Tab tab : {Tab::Folders, Tab::LargeFiles}) {
        show(tab);
        EXPECT_TRUE(ui.showsText(scanningText)) << ui.text();
        EXPECT_FALSE(ui.showsText("Start a scan")) << ui.text();
        EXPECT_FALSE(ui.showsText("Run a scan first")) << ui.text();
        EXPECT_FALSE(ui.showsText("LARGE FILES (")) << ui.text();
        EXPECT_FALSE(ui.showsText(stoppedLine)) << ui.text();
    }
    // Had the scan ended during the loop, the tabs would have been checked in the wrong state.
    EXPECT_TRUE(app.scan.scanning) << "held all along";
    // The hold has to go before the wait, or the scan could not reach its end.
    hold.release();
    ASSERT_TRUE(waitForScanEnd(app.scan));

    ASSERT_FALSE(app.scan.results()->stopped);
    for (const Tab tab : everyDiskView) {
        show(tab);
        EXPECT_FALSE(ui.showsText(stoppedLine)) << ui.text();
        EXPECT_FALSE(ui.showsText(scanningText)) << ui.text();
    }
    show(Tab::Folders);
    EXPECT_TRUE(ui.showsText("FOLDER TREE")) << ui.text();
}

TEST(EmptyTreeMessagesTest, AScanOfEmptyFilesOrOfAnEmptyFolderSaysNothingHereTakesSpace) {
    struct Case {
        const char* what;
        std::vector<std::string> files; // all empty
    };
    for (const Case& c :
         {Case{"empty files", {"one.txt", "sub/two.log", "sub/deeper/three"}}, Case{"an empty folder", {}}}) {
        FixtureTree tree;
        for (const std::string& file : c.files) {
            tree.file(file, 0);
        }
        UiDriver ui;
        AppState app;
        setDrive(app, 10, 1, 10);
        ASSERT_TRUE(finishScan(app, tree.path())) << c.what;
        // A root that exists but totals 0 bytes is what sets this case apart from having no scan
        // at all, where the tabs would ask for one.
        ASSERT_NE(app.scan.results()->root, nullptr) << c.what;

        app.activeTab = Tab::Folders;
        ui.frame(app);
        EXPECT_TRUE(ui.showsText(nothingText)) << c.what << ": " << ui.text();
        EXPECT_FALSE(ui.showsText("Start a scan")) << c.what;
        // What is there is still shown, empty files and all.
        EXPECT_TRUE(ui.showsText("FOLDER TREE [ Size ] [ On disk ]\n> " + tree.path() + " 0 B\n"))
            << c.what << ": " << ui.text();
        // Both ways at once: the empty file must have its row in the first case and must be absent
        // in the second, which has no files.
        EXPECT_EQ(ui.showsText("one.txt 0 B\n"), !c.files.empty()) << c.what << ": " << ui.text();

        app.activeTab = Tab::Overview;
        ui.frame(app);
        EXPECT_TRUE(ui.showsText("FOLDER MAP [ Strips ] [ Squares ]\n" + nothingText))
            << c.what << ": " << ui.text();
        EXPECT_FALSE(ui.showsText("Run a scan")) << c.what;
        EXPECT_FALSE(ui.showsText(stoppedLine)) << c.what;

        app.activeTab = Tab::LargeFiles;
        ui.frame(app);
        EXPECT_TRUE(ui.showsText("No files of 50 MB or more were found.")) << c.what << ": " << ui.text();
    }
}

TEST_F(ScanMessagesTest, StopLeavesTheStoppedLineUnderTheScanButtonAndAboveTheTabsUntilTheNextScanStarts) {
    constexpr UiDriver::Color hint{128, 128, 128};
    for (int i = 0; i < 20; ++i) {
        fixture.file("files/" + std::to_string(i) + ".txt", 4096);
    }
    // At 60 MB the film is over the limit of the Large Files tab, so the completed scan at the end
    // has something to list.
    fixture.file("files/film.mkv", 60 * mib);
    ScanHold hold(app.scan);
    ASSERT_TRUE(hold.start(fixture.path())) << "the scan ended before its first news";
    show(Tab::Overview);
    ui.clickItem(app, "Stop");
    // The click alone ends the scan, with the hold not yet released.
    ASSERT_FALSE(app.scan.scanning);
    ASSERT_TRUE(app.scan.results()->stopped);

    show(Tab::Overview);
    const std::string label = scanButtonLabel(fixture.path(), systemDrivePath());
    EXPECT_TRUE(ui.showsText("[ " + label + " ]\n" + stoppedLine + "\n")) << ui.text();
    const DrawnItem& button = ui.item(label);
    // A strip 24 pixels high right below the button and as wide as it. Finding a single glyph
    // colour there shows that the line is drawn in the grey of a hint.
    const ImRect under(button.min.x, button.max.y, button.max.x, button.max.y + 24);
    ASSERT_TRUE(ui.glyphBounds(under).has_value()) << "a line under the button";
    EXPECT_EQ(ui.glyphColors(under), std::vector<UiDriver::Color>{hint});

    show(Tab::Folders);
    const auto overTree = ui.text().find(stoppedLine);
    ASSERT_NE(overTree, std::string::npos) << ui.text();
    EXPECT_LT(overTree, firstOf(ui.text(), {"FOLDER TREE", "Nothing here takes space"})) << ui.text();
    show(Tab::LargeFiles);
    const auto overFiles = ui.text().find(stoppedLine);
    ASSERT_NE(overFiles, std::string::npos) << ui.text();
    EXPECT_LT(overFiles, firstOf(ui.text(), {"LARGE FILES (", "No files of 50 MB"})) << ui.text();

    // The same hold serves a second scan, which keeps it running while the tabs are drawn.
    ASSERT_TRUE(hold.start(fixture.path())) << "the next scan ended before its first news";
    for (const Tab tab : everyDiskView) {
        show(tab);
        EXPECT_FALSE(ui.showsText(stoppedLine)) << "once the next scan has started: " << ui.text();
    }
    hold.release();
    ASSERT_TRUE(waitForScanEnd(app.scan));
    for (const Tab tab : everyDiskView) {
        show(tab);
        EXPECT_FALSE(ui.showsText(stoppedLine)) << "after a scan that ran to its end: " << ui.text();
    }
    show(Tab::LargeFiles);
    EXPECT_TRUE(ui.showsText("film.mkv")) << ui.text();
}

} // namespace
