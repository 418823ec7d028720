// The Cleanup tab with what only Linux has: a child process holding a file,
// which the cleaner recognises as in use and names as such.
#include "cleanup_tab_fixture.h"
#include "process_fixtures.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Two rows are cleaned, and one of them keeps a file that another process has open. The cleaner
// takes what it can and the row of the held file keeps its tick, so the user can try again once
// the file is let go.
TEST_F(CleanupTabTest, WhatStaysIsShownWithItsReasonAndTheRowStaysTicked) {
    const std::string held = scratch.file("temp/held.db", 700);
    ChildHoldingFile holder(held, ChildHoldingFile::Hold::Open);
    settle();
    tick(1);
    tick(0);
    openConfirmation();
    confirmDeletion();
    EXPECT_TRUE(fs::exists(held));
    EXPECT_FALSE(fs::exists(userTemp + "/a"));
    // Row 0 loses its tick, while row 1 keeps its own because held.db is still there.
    EXPECT_EQ(app.junkCleaner.junkSelected, (std::vector<std::int32_t>{0, 1, 0, 0}));
    EXPECT_TRUE(ui.showsText("   kept 1 file in use"));
    EXPECT_TRUE(ui.showsText("Space to free: 0 B")) << "a file in use is not counted";
}

TEST_F(CleanupTabTest, ARefusedRowSaysWhyCannotBeTickedAndCountsNothing) {
    const std::string home = scratch.folder("home");
    scratch.filledFile("home/thesis.odt", 8192);
    const std::string link = scratch.pathOf("temp-link");
    fs::create_directory_symlink(home, link);
    // The link takes the second place, so row 1 is the one that leads into the home folder.
    app.junkCleaner.findFolders = [&] { return JunkFolderPaths{windowsTemp, link, thumbnails, downloads}; };
    app.junkCleaner.findProtectedPlaces = [&] {
        return ProtectedPlaces{.held = {{home, ProtectedKind::Home}}};
    };
    settle();
    EXPECT_TRUE(ui.showsText("   " + home)) << "the row shows where the link leads";
    EXPECT_TRUE(ui.showsText("   Not cleaned: it is the home folder " + home));
    tick(1);
    EXPECT_EQ(app.junkCleaner.junkSelected[1], 0) << "its checkbox is disabled";
    tick(0);
    ui.frame(app);
    // The 4 KB are row 0's alone; with the 8192 bytes of thesis.odt counted it would say 12 KB.
    EXPECT_TRUE(ui.showsText("Space to free: 4 KB"));
    openConfirmation();
    confirmDeletion();
    EXPECT_TRUE(fs::exists(home + "/thesis.odt"));
    EXPECT_TRUE(ui.showsText("   Not cleaned: it is the home folder " + home));
}

TEST_F(CleanupTabTest, AfterACleanTheRowSaysHowMuchFreeSpaceItsDiskGained) {
    settle();
    tick(1);
    openConfirmation();
    confirmDeletion();
    // The text is matched in pieces, because the figures between them depend on the disk the test
    // runs on.
    EXPECT_TRUE(ui.showsText(" more free space on its disk (")) << ui.text();
    EXPECT_TRUE(ui.showsText(" before, ")) << ui.text();
}

} // namespace
