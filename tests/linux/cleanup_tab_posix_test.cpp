// The Cleanup tab with what only Linux has: a child process holding a file,
// which the cleaner recognises as in use and names as such.
#include "cleanup_tab_fixture.h"
#include "process_fixtures.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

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
    EXPECT_EQ(junkCleaner.junkSelected, (std::vector<std::int32_t>{0, 1, 0, 0}));
    EXPECT_TRUE(ui.showsText("   kept 1 file in use"));
    EXPECT_TRUE(ui.showsText("Space to free: 0 B")) << "a file in use is not counted";
}

} // namespace
