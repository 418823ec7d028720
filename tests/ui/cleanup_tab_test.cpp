/*
 * Drives the Cleanup tab through simulated frames and clicks, and checks what is drawn, the
 * cleaner's state and the files left on disk. Most tests first call settle(), which lets the first
 * measurement finish, and then tick rows, open the confirmation and accept or cancel it. Rows 0 to
 * 2 start with 4096, 3145728 and 8192 bytes, and the download row is empty. Tests that need to
 * look at a job halfway hold its worker with a WorkerGate and must release it before they settle
 * again.
 */
#include "cleanup_tab_fixture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST_F(CleanupTabTest, FirstDisplayMeasuresOnceAndShowsSizesWithNothingTicked) {
    settle();
    // The fixture counts calls of findFolders, so one lookup stands for one measurement, however
    // many frames settle() drew.
    EXPECT_EQ(lookups, 1);
    EXPECT_TRUE(app.junkCleaner.junkAllMeasured);
    // The sizes are those of the fixture's files: 4096 bytes give 4 KB, 3145728 give 3.0 MB, 8192
    // give 8 KB, and the empty download folder gives 0 B.
    for (const char* text :
         {"JUNK FILE CLEANER", "4 KB", "3.0 MB", "8 KB", "0 B", "Space to free: 0 B",
          "The locations below can be safely cleaned. Review your selections before deleting."}) {
        EXPECT_TRUE(ui.showsText(text)) << text;
    }
    for (const char* name : junkLocationNames()) {
        EXPECT_TRUE(ui.showsText(name)) << name;
    }
    EXPECT_TRUE(ui.showsText("   " + windowsTemp));
    EXPECT_TRUE(ui.showsText("   " + userTemp));
    EXPECT_TRUE(ui.showsText("   " + thumbnails));
    // tick() and checkboxes() address rows by position, so the other tests rely on this count and
    // order.
    ASSERT_EQ(checkboxes().size(), 4u);
    EXPECT_EQ(app.junkCleaner.junkSelected, (std::vector<std::int32_t>{0, 0, 0, 0}));

    // Disabled: a click opens nothing.
    ui.clickItem(app, "Clean Selected");
    // A modal could take one more frame to appear, so its absence is checked after another one.
    ui.frame(app);
    EXPECT_FALSE(app.cleanConfirmRequested);
    EXPECT_EQ(ImGui::FindWindowByName("Confirm"), nullptr);
    EXPECT_FALSE(ui.showsText("permanently deleted"));
}

TEST_F(CleanupTabTest, SizesStandOnTheNameLineAtWidthLessTwoHundred) {
    settle();
    const DrawnItem box = checkboxes().at(0);
    // The checkbox gives the height of the name line, and starting at 900 leaves out the name on
    // its left, so only the size should be inside the rectangle.
    const auto size = ui.glyphBounds(ImRect(900, box.min.y, 1200, box.max.y));
    ASSERT_TRUE(size.has_value());
    // The child starts at the window padding (8), so the size begins at 8 + 1200 - 200.
    EXPECT_NEAR(size->Min.x, 1008, 2);
}

TEST_F(CleanupTabTest, TheTabFitsTheWindowExactlyWithoutAScrollBar) {
    // Also at a width where the explanation above the list wraps onto a second line.
    for (const ImVec2 size : {ImVec2(1200, 800), ImVec2(1200, 600), ImVec2(1200, 1000), ImVec2(500, 700)}) {
        const float height = size.y;
        // Each size gets a driver of its own, while the app and its state are shared between them.
        UiDriver sized(size.x, height);
        sized.frames(app, 2); // the second frame knows the content's size
        const ImGuiWindow* main = ImGui::FindWindowByName("##main");
        ASSERT_NE(main, nullptr);
        // A height even one pixel too large would give a scroll range, so this checks that the
        // content does not overflow; the button's lower edge below checks that it fills the
        // window.
        EXPECT_EQ(main->ScrollMax.y, 0) << height;
        EXPECT_FALSE(main->ScrollbarY) << height;
        // The last row ends where the window's padding begins.
        EXPECT_EQ(sized.item("Clean Selected").max.y, height - ImGui::GetStyle().WindowPadding.y) << height;
    }
}

// The interface at twice its size, as a zoom of 200 % sets it: the font's
// scale, and Dear ImGui's own sizes through the style.
TEST_F(CleanupTabTest, AtADoubledInterfaceScaleTheButtonsAreTwiceAsLargeAndStayInTheWindow) {
    const char* const buttons[] = {"Overview", "Folders", "Large Files", "Cleanup", "Ram", "Clean Selected"};
    settle();
    // The plain layout stays readable in ui while the second driver draws the zoomed one. The zoom
    // is set only after ui has settled, so the two can be compared.
    UiDriver doubled(2400, 1600);
    app.zoom = 2;
    doubled.frames(app, 2);
    const ImGuiStyle& style = ImGui::GetStyle();
    for (const char* label : buttons) {
        const DrawnItem& plain = ui.item(label);
        const DrawnItem& twice = doubled.item(label);
        // Exact equality is meant: sizes rounded differently at the two scales would fail here.
        EXPECT_EQ(twice.max - twice.min, (plain.max - plain.min) * 2.0f) << label;
        EXPECT_GE(twice.min.x, style.WindowPadding.x) << label;
        EXPECT_GE(twice.min.y, style.WindowPadding.y) << label;
        EXPECT_LE(twice.max.x, 2400 - style.WindowPadding.x) << label;
        EXPECT_LE(twice.max.y, 1600 - style.WindowPadding.y) << label;
    }
    // Doubling must apply to positions too, not only to sizes, so the first tab button starts at
    // twice its distance from the corner.
    EXPECT_EQ(doubled.item("Overview").min, ui.item("Overview").min * 2.0f) << "the bar keeps its layout";
    EXPECT_EQ(doubled.item("Clean Selected").max.y, 1600 - style.WindowPadding.y)
        << "the tab fills the window";
}

TEST_F(CleanupTabTest, TickingChangesTheTotalInTheSameFrame) {
    settle();
    tick(0);
    EXPECT_TRUE(ui.showsText("Space to free: 4 KB")) << "the click frame already counts the tick";
    tick(1);
    // 3145728 + 4096 bytes are about 3.004 MB, which still shows as 3.0 MB.
    EXPECT_TRUE(ui.showsText("Space to free: 3.0 MB"));
    tick(2);
    // The rounded total cannot show the third tick, since 8 KB more changes nothing in "3.0 MB",
    // so the selection itself is checked.
    EXPECT_EQ(app.junkCleaner.junkSelected, (std::vector<std::int32_t>{1, 1, 1, 0}));
    EXPECT_TRUE(ui.showsText("Space to free: 3.0 MB")); // 3145728 + 4096 + 8192
    tick(0);
    EXPECT_EQ(app.junkCleaner.junkSelected[0], 0);
}

TEST_F(CleanupTabTest, TheModalAsksWithTheTotalAndCancelChangesNothing) {
    settle();
    tick(0);
    openConfirmation();
    // The flag only carries the request: it is down again by the time the modal stands open.
    EXPECT_FALSE(app.cleanConfirmRequested);
    EXPECT_TRUE(ui.showsText("All files in the selected folders will be permanently deleted!"));
    EXPECT_TRUE(ui.showsText("Total: 4 KB  \u2014  Are you sure?"));
    ASSERT_NE(ui.findItem("Yes, Delete"), nullptr);

    ui.clickItem(app, "Cancel");
    // The click's own frame may still hold the modal, so one more is drawn before looking for it.
    ui.frame(app);
    EXPECT_FALSE(ui.showsText("permanently deleted"));
    EXPECT_EQ(ui.findItem("Yes, Delete"), nullptr);
    // Cancelling keeps the tick, so the total below stays at 4 KB and the user can ask again.
    EXPECT_EQ(app.junkCleaner.junkSelected, (std::vector<std::int32_t>{1, 0, 0, 0}));
    EXPECT_TRUE(fs::exists(windowsTemp + "/setup.log"));
    EXPECT_TRUE(ui.showsText("Space to free: 4 KB"));
}

TEST_F(CleanupTabTest, TheTotalLineDrawsItsEmDashAsAStrokeNotTheFallback) {
    ui.setTextCapture(false);
    settle();
    tick(0);
    openConfirmation();
    const ImGuiWindow* modal = ImGui::FindWindowByName("Confirm");
    ASSERT_NE(modal, nullptr);
    // The second line of the modal: "Total: 4 KB  —  Are you sure?".
    const ImVec2 line = modal->DC.CursorStartPos + ImVec2(0, ImGui::GetTextLineHeightWithSpacing());
    // The dash starts where the text before it ends, so the widths of both are measured at the
    // font size of 13 to find the cell that the dash fills.
    const float before = ImGui::GetFont()->CalcTextSizeA(13, FLT_MAX, 0, "Total: 4 KB  ").x;
    const float cell = ImGui::GetFont()->CalcTextSizeA(13, FLT_MAX, 0, "\xE2\x80\x94").x;
    const auto dash = ui.glyphBounds(ImRect(line.x + before, line.y, line.x + before + cell, line.y + 13));
    ASSERT_TRUE(dash.has_value());
    // The ink must run across the whole cell and be at most 2 pixels high. A fallback glyph such
    // as a box or a question mark would be too tall.
    EXPECT_NEAR(dash->GetWidth(), cell, 0.01f);
    EXPECT_LE(dash->GetHeight(), 2);
}

TEST_F(CleanupTabTest, YesDeleteEmptiesTheTickedFoldersAndShowsThemEmptyAndUnticked) {
    settle();
    tick(0);
    tick(1);
    openConfirmation();
    // Both ticked rows together hold 3149824 bytes, which round to 3.0 MB.
    EXPECT_TRUE(ui.showsText("Total: 3.0 MB  \u2014  Are you sure?"));
    confirmDeletion();

    // Only the contents go; the folders themselves must remain, including the subfolder's parent
    // in userTemp.
    EXPECT_TRUE(fs::is_directory(windowsTemp));
    EXPECT_TRUE(fs::is_empty(windowsTemp));
    EXPECT_TRUE(fs::is_directory(userTemp));
    EXPECT_TRUE(fs::is_empty(userTemp));
    // The thumbnails row was never ticked, so its file shows that the deletion keeps to the
    // selection.
    EXPECT_TRUE(fs::exists(thumbnails + "/large/t.png")) << "an unticked location is not touched";
    // The finished job clears the ticks, so the next deletion needs a new choice.
    EXPECT_EQ(app.junkCleaner.junkSelected, (std::vector<std::int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(app.junkCleaner.junkLocations[0].size, 0u);
    EXPECT_EQ(app.junkCleaner.junkLocations[1].size, 0u);
    EXPECT_FALSE(ui.showsText("permanently deleted"));
    EXPECT_TRUE(ui.showsText("Space to free: 0 B"));
    // The rows' sizes stand after their names; what their disk gained is said below them.
    EXPECT_TRUE(ui.showsText(std::string(junkLocationNames()[0]) + " 0 B\n")) << ui.text();
    EXPECT_TRUE(ui.showsText(std::string(junkLocationNames()[1]) + " 0 B\n")) << ui.text();

    // Nothing is measured again: a file written later does not show.
    scratch.file("temp/new.tmp", 4096);
    ui.frame(app);
    // The row keeps the result of the deletion although the folder now holds new.tmp.
    EXPECT_EQ(app.junkCleaner.junkLocations[1].size, 0u);
}

TEST_F(CleanupTabTest, SwitchingTabsNeitherMeasuresAgainNorUnticks) {
    settle();
    tick(1);
    // The new file lies in the first row's folder while the second row is ticked, so a fresh
    // measurement and a lost tick would show in different places.
    scratch.file("windows/Temp/more.log", 1 << 20);
    ui.clickItem(app, "Overview");
    ui.frames(app, 2);
    ui.clickItem(app, "Cleanup");
    ui.frame(app);
    // Still the one lookup from settle(): returning to the tab must not start a job.
    EXPECT_EQ(lookups, 1);
    EXPECT_FALSE(junkWorkRunning(app.junkCleaner));
    // This is setup.log alone; a new measurement would have found more.log as well.
    EXPECT_EQ(app.junkCleaner.junkLocations[0].size, 4096u);
    EXPECT_EQ(app.junkCleaner.junkSelected, (std::vector<std::int32_t>{0, 1, 0, 0}));
    EXPECT_TRUE(ui.showsText("Space to free: 3.0 MB"));
}

TEST_F(CleanupTabTest, RowsShowMeasuringUntilTheirSizesAreIn) {
    WorkerGate gate;
    // The gate has to be in place before the first frame, because that frame starts the
    // measurement.
    app.junkCleaner.hasNews = gate.hasNews();
    ui.frame(app);
    gate.waitUntilHeld(); // the first location is measured, the others wait
    // The frame before this one only started the job, so another is needed to draw the news.
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("4 KB"));
    EXPECT_TRUE(ui.showsText("Measuring..."));
    EXPECT_FALSE(ui.showsText("3.0 MB"));
    gate.release();
    // The callback points into the gate, so the job has to end before the gate leaves its scope.
    // Settling without the release would wait forever.
    settle();
    EXPECT_FALSE(ui.showsText("Measuring..."));
    EXPECT_TRUE(ui.showsText("3.0 MB"));
}

TEST_F(CleanupTabTest, TheConfirmationStatesWhatTheTickedRowsHoldNow) {
    settle();
    tick(1);
    scratch.filledFile("temp/later.bin", 1'998'848);
    scratch.file("windows/Temp/unticked.log", 5 << 20);
    // Adding files does not change the shown total; only opening the confirmation measures the
    // ticked rows again.
    EXPECT_TRUE(ui.showsText("Space to free: 3.0 MB"));
    openConfirmation();
    // 3145728 + 1998848 = 5144576 bytes, about 4.906 MB. The old total of 3.0 MB would mean the
    // user agrees to less than is deleted.
    EXPECT_TRUE(ui.showsText("Total: 4.9 MB  \u2014  Are you sure?")) << ui.text();
    EXPECT_TRUE(ui.showsText("4 KB")) << "an unticked row is not measured again";
    confirmDeletion();
    EXPECT_TRUE(fs::is_empty(userTemp));
    // The file was added to a folder whose row is not ticked, so the deletion must leave it.
    EXPECT_TRUE(fs::exists(windowsTemp + "/unticked.log"));
}

TEST_F(CleanupTabTest, TheFrameReturnsWhileADeletionRunsWithEveryStartDisabled) {
    settle();
    tick(0);
    tick(1);
    openConfirmation();
    // The gate comes only after openConfirmation(), which runs a measurement of its own. Set
    // earlier, it would stop that job at its first news and settle() would never return.
    WorkerGate gate;
    app.junkCleaner.hasNews = gate.hasNews();
    ui.clickItem(app, "Yes, Delete");
    gate.waitUntilHeld(); // the first location is emptied; the worker waits
    // These frames are drawn on the test's thread while the worker is held, so a frame that waited
    // for the job would hang the test here.
    ui.frames(app, 3);
    EXPECT_TRUE(junkWorkRunning(app.junkCleaner));
    EXPECT_FALSE(ui.showsText("permanently deleted")) << "the modal closed at once";
    EXPECT_TRUE(ui.showsText("Measuring...")) << ui.text();
    EXPECT_TRUE(ui.showsText("Deleting..."));
    EXPECT_TRUE(fs::exists(userTemp + "/a/b.tmp")) << "the second location waits its turn";
    // The third row is not part of the job, yet its checkbox must not react either.
    ui.click(app, checkboxes().at(2).center());
    EXPECT_EQ(app.junkCleaner.junkSelected[2], 0) << "ticks wait for the job";
    ui.clickItem(app, "Clean Selected");
    ui.frame(app);
    EXPECT_FALSE(app.cleanConfirmRequested) << "no new job while one runs";

    gate.release();
    // From here the worker goes on to the second location, and settle() draws until the whole job
    // is done.
    settle();
    EXPECT_TRUE(fs::is_empty(windowsTemp));
    EXPECT_TRUE(fs::is_empty(userTemp));
    // The click made during the job was dropped, not kept for later, so the third row is still
    // unticked.
    EXPECT_EQ(app.junkCleaner.junkSelected, (std::vector<std::int32_t>{0, 0, 0, 0}));
    EXPECT_FALSE(ui.showsText("Deleting..."));
}

} // namespace
