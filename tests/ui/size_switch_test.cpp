// The switch between "Size" and "On disk": every disk view shows, sorts and
// lists by the figure chosen, and the choice holds from one tab to the next.
#include "app/app_state.h"
#include "tree_builder.h"
#include "ui_driver.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t mib = 1048576;
constexpr std::uint64_t gib = 1024 * mib;

// "sparse" reads as 100 GB and takes up 4 KB; "dense" reads and takes up
// 10 MB; the root's own "hole.img" reads as 1 GB and takes up nothing.
void publishSparseAndDense(AppState& app) {
    auto sparse = makeFolderWithFiles("/sparse", {{"big.img", 100 * gib, CategoryId::Other, 4096}});
    auto dense = makeFolderWithFiles("/dense", {{"film.mkv", 10 * mib, CategoryId::Media, 10 * mib}});
    auto root = makeFolderWithFiles("/", {{"hole.img", gib, CategoryId::Other, 0}}, {sparse, dense});
    auto rows = emptyCategoryRows();
    rows[CategoryId::Other] = {"Other", 101 * gib, 2, 4096};
    rows[CategoryId::Media] = {"Media (.mp4, .jpg, .mp3)", 10 * mib, 1, 10 * mib};
    app.scan.publish(
        rows,
        {{"/sparse/big.img", 100 * gib, CategoryId::Other, 4096}, {"/hole.img", gib, CategoryId::Other, 0}},
        root, 0, false, {});
}

class SizeSwitchTest : public ::testing::Test {
  protected:
    UiDriver ui;
    AppState app;
};

TEST_F(SizeSwitchTest, TheTreeShowsAndSortsByTheFigureChosen) {
    publishSparseAndDense(app);
    app.activeTab = Tab::Folders;
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("    > sparse 100.00 GB\n    > hole.img 1.00 GB\n    > dense 10.0 MB\n"))
        << ui.text();

    ui.clickItem(app, "On disk");
    EXPECT_EQ(app.views.sizes, SizeKind::OnDisk);
    EXPECT_TRUE(ui.showsText("> / 10.0 MB\n    > dense 10.0 MB\n    > sparse 4 KB\n    > hole.img 0 B\n"))
        << ui.text();

    ui.clickItem(app, "Size");
    EXPECT_TRUE(ui.showsText("    > sparse 100.00 GB\n    > hole.img 1.00 GB\n    > dense 10.0 MB\n"))
        << ui.text();
}

TEST_F(SizeSwitchTest, TheChoiceHoldsOnTheOverviewAndLargeFiles) {
    publishSparseAndDense(app);
    app.activeTab = Tab::LargeFiles;
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("/hole.img")) << ui.text();
    ui.clickItem(app, "On disk");
    EXPECT_FALSE(ui.showsText("/hole.img")) << "gone in the frame of the click";
    ui.frame(app); // the line in place of an empty list comes with the next, which input always brings
    EXPECT_TRUE(ui.showsText("No files of 50 MB or more were found."))
        << "none takes up 50 MB: " << ui.text();
    EXPECT_FALSE(ui.showsText("/hole.img"));

    app.activeTab = Tab::Overview;
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("   2 files - 4 KB\n")) << "the Other row on disk: " << ui.text();
    ui.clickItem(app, "Size");
    EXPECT_TRUE(ui.showsText("   2 files - 101.00 GB\n")) << ui.text();
    app.activeTab = Tab::LargeFiles;
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("/hole.img")) << ui.text();
}

} // namespace
