// The views drawing what a real scan of a small fixture tree published.
#include "app/app_state.h"
#include "fixture_tree.h"
#include "scan_waiting.h"
#include "ui_driver.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t mib = 1048576;

bool finishScan(AppState& app, const std::string& path) {
    app.scan.startScan(path);
    return waitForScanEnd(app.scan, std::chrono::seconds(60));
}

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
    void SetUp() override {
        fixture.file("videos/holiday.mp4", 80 * mib);
        fixture.file("videos/clip.MKV", 2 * mib);
        fixture.file("docs/report 100%s.pdf", 60 * mib);
        fixture.file("docs/notes.txt", 3000);
        fixture.file("cache/old.tmp", 5000);
        fixture.file("deep/" + std::string(60, 'n') + "/big.iso", 70 * mib);
        app.driveStatus.queried = true;
        app.driveStatus.lastQuery = std::chrono::steady_clock::now() + std::chrono::hours(1);
        app.driveStatus.totalGb = 10;
        app.driveStatus.usedGb = 1;
        ASSERT_TRUE(finishScan(app, fixture.path()));
    }
    FixtureTree fixture;
    UiDriver ui;
    AppState app;
};

TEST_F(ScannedViewsTest, OverviewShowsTheBreakdownAndTheMapInCategoryColours) {
    ui.moveMouse(ImVec2(5, 795));
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("CATEGORY BREAKDOWN"));
    EXPECT_TRUE(ui.showsText("Media (.mp4, .jpg, .mp3)\n   2 files - 82.0 MB"));
    EXPECT_TRUE(ui.showsText("Documents (.pdf, .docx)\n   2 files - 60.0 MB"));
    EXPECT_TRUE(ui.showsText("Junk Files (.tmp, .log)\n   1 files - 5 KB"));
    EXPECT_FALSE(ui.showsText("Applications"));
    EXPECT_FALSE(ui.showsText("Run a scan to see the folder map."));

    const std::shared_ptr<FolderNode> root = app.scan.results()->root;
    ASSERT_NE(root, nullptr);
    const auto videos = std::find_if(root->children.begin(), root->children.end(),
                                     [](const auto& child) { return child->name == "videos"; });
    ASSERT_NE(videos, root->children.end());
    const FolderNode& folder = **videos;
    // Media fill over the pane: (63, 191, 140) at 180/255 over (31, 31, 38).
    const MapRectangle drawn = app.views.map.rectangleOf(folder);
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
    ASSERT_NE(holiday, std::string::npos) << ui.text();
    ASSERT_NE(iso, std::string::npos) << ui.text();
    ASSERT_NE(report, std::string::npos) << ui.text();
    EXPECT_LT(holiday, iso);
    EXPECT_LT(iso, report);
}

TEST_F(ScannedViewsTest, ASelectionDoesNotOutliveARescan) {
    app.activeTab = Tab::Folders;
    ui.frame(app);
    ASSERT_NE(treeRow(ui, "videos"), nullptr);
    ui.click(app, treeRow(ui, "videos")->center());
    EXPECT_TRUE(ui.showsText("Path:        " + fixture.pathOf("videos")));

    ASSERT_TRUE(finishScan(app, fixture.path()));
    ui.frames(app, 2); // under AddressSanitizer a use of the released tree would fail here
    EXPECT_TRUE(app.views.selectedFolder.expired());
    EXPECT_TRUE(ui.showsText("Select a folder from the tree to see details."));
    ASSERT_NE(treeRow(ui, "videos"), nullptr);
}

} // namespace
