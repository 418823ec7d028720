/*
 * Draws the Large Files tab from published entries and checks it in two ways: by the text a frame
 * recorded, and by where glyphs landed in pixels. The recorded text shows wording and order, while
 * the pixel checks, made with text capture off, show clipping and column edges. The fixture
 * selects the tab up front, so a test only publishes its entries, draws a frame and looks;
 * hovering takes a further frame after the mouse has moved.
 */
#include "app/app_state.h"
#include "common/text_shortening.h"
#include "platform/wording.h"
#include "ui_driver.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t mib = 1048576;

// The root is null because this tab's rows come from the file list alone.
void publish(AppState& app, std::vector<LargeFileEntry> files) {
    app.scan.publish(emptyCategoryRows(), std::move(files), nullptr);
}

class LargeFilesTabTest : public ::testing::Test {
  protected:
    void SetUp() override { app.activeTab = Tab::LargeFiles; }
    UiDriver ui;
    AppState app;
};

// 11 + 200 + 10 = 221 characters, far more than the 940-pixel column can show.
const std::string longPath = "/home/user/" + std::string(200, 'd') + "/movie.mkv"; // wider than its column
// 5 + 61 + 4 = 70 characters, which must still be shown uncut.
const std::string exactPath = "/srv/" + std::string(61, 'e') + ".iso";
// Full of printf conversions: passed as a format string instead of as text, it would come out
// changed or read arguments that do not exist.
const std::string percentPath = "/data/100%s done %d %n %%.bin";

TEST_F(LargeFilesTabTest, BeforeAnyScanOnlyTheHintShows) {
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("Run a scan first (files 50 MB+ will be listed here)."));
    EXPECT_FALSE(ui.showsText("LARGE FILES"));
    EXPECT_FALSE(ui.showsText("FILE PATH"));
}

TEST_F(LargeFilesTabTest, AFinishedScanWithoutLargeFilesSaysNoneWasFound) {
    // The empty node stands for the tree of a finished scan; in the test before this one nothing
    // has been published at all.
    app.scan.publish(emptyCategoryRows(), {}, std::make_shared<FolderNode>());
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("No files of 50 MB or more were found.")) << ui.text();
    EXPECT_FALSE(ui.showsText("Run a scan first"));
    EXPECT_FALSE(ui.showsText("FILE PATH"));
}

TEST_F(LargeFilesTabTest, WhileScanningItSaysScanningInPlaceOfTheTable) {
    // The flag is raised by hand with no worker behind it, and lowered again at the end of the
    // test.
    app.scan.scanning = true;
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("Scanning\xE2\x80\xA6")) << ui.text();
    EXPECT_FALSE(ui.showsText("LARGE FILES ("));
    EXPECT_FALSE(ui.showsText("FILE PATH"));
    EXPECT_FALSE(ui.showsText("Run a scan first"));
    app.scan.scanning = false;
}

TEST_F(LargeFilesTabTest, RowsShowPathsOnOneLineSizesAndCategoryNames) {
    const std::string twoLines = "/data/two\nlines\r.iso";
    // 3 * 1024 MB reads 3.00 GB, while 700 MB stays in MB. The category id 9 has no name of its
    // own and must fall back to "Other".
    publish(app, {{longPath, 3 * 1024 * mib, CategoryId::Media},
                  {exactPath, 700 * mib, CategoryId::Application},
                  {percentPath, 60 * mib, static_cast<CategoryId>(9)},
                  {twoLines, 55 * mib, CategoryId::Document}});
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("LARGE FILES (4 found, 50 MB+)"));
    EXPECT_FALSE(ui.showsText(longPath));
    EXPECT_TRUE(ui.showsText(exactPath));
    // The newline and the carriage return each become one question mark, which keeps the row on
    // one line.
    EXPECT_TRUE(ui.showsText("/data/two?lines?.iso 55.0 MB Document")) << ui.text();
    EXPECT_TRUE(ui.showsText(percentPath)) << "a percent sign is shown as it is";
    EXPECT_TRUE(ui.showsText("3.00 GB"));
    EXPECT_TRUE(ui.showsText("700.0 MB"));
    EXPECT_TRUE(ui.showsText("Media"));
    EXPECT_TRUE(ui.showsText("Application"));
    EXPECT_TRUE(ui.showsText("60.0 MB Other")) << ui.text();
}

TEST_F(LargeFilesTabTest, ColumnsAreSetFromTheWindowWidthEveryFrame) {
    publish(app, {{exactPath, 700 * mib, CategoryId::Application}});
    ui.frame(app);
    ImGuiWindow* table = nullptr;
    // Dear ImGui names a child window after its parent, a slash, its own name and an id, so the
    // table is found by the middle part of the name.
    for (ImGuiWindow* window : GImGui->Windows) {
        if (std::string(window->Name).find("/##large_") != std::string::npos) {
            table = window;
        }
    }
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->ColumnsStorage.Size, 1);
    const ImGuiOldColumns& columns = table->ColumnsStorage[0];
    ASSERT_EQ(columns.Count, 3);
    // Column offsets are stored as fractions of the whole span; multiplied by it they become
    // pixels. 940 is 948 - 8 and 110 is 1058 - 948, the distances between the columns' left edges.
    const float span = columns.OffMaxX - columns.OffMinX;
    EXPECT_NEAR((columns.Columns[1].OffsetNorm - columns.Columns[0].OffsetNorm) * span, 940, 0.5);
    EXPECT_NEAR((columns.Columns[2].OffsetNorm - columns.Columns[1].OffsetNorm) * span, 110, 0.5);
}

TEST_F(LargeFilesTabTest, EveryColumnShowsItsCellFromTheFirstFrame) {
    ui.setTextCapture(false); // clipping as the real window clips
    publish(app, {{"/data/film.mkv", 3 * 1024 * mib, CategoryId::Media}});
    ui.frame(app);
    // Path from x 8, size from 948, category from 1058 (the columns' left edges).
    EXPECT_TRUE(ui.glyphBounds(ImRect(8, 120, 900, 160)).has_value()) << "path";
    EXPECT_TRUE(ui.glyphBounds(ImRect(950, 120, 1056, 160)).has_value()) << "size";
    EXPECT_TRUE(ui.glyphBounds(ImRect(1060, 120, 1190, 160)).has_value()) << "category";
}

TEST_F(LargeFilesTabTest, APathWiderThanItsColumnKeepsItsEndBeforeTheSizeColumn) {
    ui.setTextCapture(false); // clipping as the real window clips
    publish(app, {{longPath, 3 * 1024 * mib, CategoryId::Media}});
    ui.frame(app);
    // The path column runs from x 8 to 948, where the size column starts.
    const auto path = ui.glyphBounds(ImRect(0, 120, 1200, 160), UiDriver::Color{217, 217, 217});
    ASSERT_TRUE(path.has_value());
    // The end of the path must lie between x 900 and 948: short of the size column, yet with
    // little room wasted.
    EXPECT_LT(path->Max.x, 948);
    EXPECT_GT(path->Max.x, 900) << "as much of the path as fits";
    // The pixel check is done; a new frame with capture on records the text that the rest of the
    // test reads.
    ui.setTextCapture(true);
    ui.frame(app);
    const std::string cut(ellipsis);
    const auto start = ui.text().find(cut);
    ASSERT_NE(start, std::string::npos) << ui.text();
    // The path holds no space, so the first space after the ellipsis ends the path's cell.
    const std::string shown = ui.text().substr(start, ui.text().find(' ', start) - start);
    // Without its ellipsis, what is shown must be an unbroken tail of the real path.
    EXPECT_TRUE(longPath.ends_with(shown.substr(cut.size()))) << shown;
    EXPECT_TRUE(shown.ends_with("d/movie.mkv")) << shown;
}

TEST_F(LargeFilesTabTest, TooltipShowsTheFullPathOfTheHoveredPath) {
    publish(app, {{longPath, 3 * 1024 * mib, CategoryId::Media}});
    ui.frame(app);
    const auto row = ui.glyphBounds(ImRect(8, 120, 900, 160));
    ASSERT_TRUE(row.has_value());
    ui.moveMouse(row->GetCenter());
    ui.frame(app);
    EXPECT_TRUE(ui.showsText(showInFileManagerHint() + ("\n" + longPath))) << ui.text();
}

TEST_F(LargeFilesTabTest, PathsWithHashesAreShownWholeInTheRowsAndTheTooltip) {
    // In a Dear ImGui label "##" hides what follows and "###" makes the rest the whole id. Used as
    // labels, these two paths would be cut short and share the id of "###c.mkv".
    const std::string hashed = "/data/a##b/###c.mkv";
    const std::string alike = "/data/x###c.mkv";
    publish(app, {{hashed, 700 * mib, CategoryId::Media}, {alike, 600 * mib, CategoryId::Media}});
    ui.frame(app);
    EXPECT_TRUE(ui.showsText(hashed + " 700.0 MB Media\n" + alike + " 600.0 MB Media")) << ui.text();
    const auto rows = ui.glyphBounds(ImRect(8, 120, 900, 160));
    ASSERT_TRUE(rows.has_value());
    EXPECT_NEAR(rows->GetWidth(), ImGui::CalcTextSize(hashed.c_str()).x, 2.0f) << "the longer path, whole";
    // The bounds span both rows, so their centre could miss the first one; 5 pixels below the top
    // edge is on it.
    ui.moveMouse(ImVec2(rows->GetCenter().x, rows->Min.y + 5)); // on the first row
    ui.frame(app);
    EXPECT_TRUE(ui.showsText(showInFileManagerHint() + ("\n" + hashed))) << ui.text();
}

} // namespace
