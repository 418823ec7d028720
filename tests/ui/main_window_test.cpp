#include "app/app_state.h"
#include "fixture_tree.h"
#include "tools/junk_cleaner.h"
#include "tools/memory_panel.h"
#include "ui_driver.h"

#include <atomic>
#include <gtest/gtest.h>

namespace {

const char* const labels[] = {"Overview", "Folders", "Large Files", "Cleanup", "Ram"};

constexpr UiDriver::Color marked{64, 140, 242}; // the active blue, (0.25, 0.55, 0.95)
constexpr UiDriver::Color plain{51, 51, 64};    // the theme's button, (0.20, 0.20, 0.25)

// Which buttons show the active blue in the last frame, in bar order.
std::vector<std::string> markedButtons(const UiDriver& ui) {
    std::vector<std::string> result;
    for (const char* label : labels) {
        if (ui.colorAt(ui.item(label).min + ImVec2(3, 3)) == marked) {
            result.push_back(label);
        }
    }
    return result;
}

using Names = std::vector<std::string>;

TEST(MainWindowTest, CoversTheWholeWindowWithoutTitleBar) {
    UiDriver ui;
    AppState app;
    ui.frame(app);
    ImGuiWindow* main = ImGui::FindWindowByName("##main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->Pos, ImVec2(0, 0));
    EXPECT_EQ(main->Size, ImVec2(1200, 800));
    EXPECT_EQ(main->Flags & 0x2027, 0x2027);
    EXPECT_EQ(ui.colorAt(ImVec2(600, 796)), (UiDriver::Color{23, 23, 28})); // below the tab's panes
}

TEST(MainWindowTest, TitleAndButtonRowStandWhereTheLayoutPutsThem) {
    UiDriver ui;
    AppState app;
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("Quarvel"));
    const auto title = ui.glyphBounds(ImRect(0, 0, 390, 50));
    ASSERT_TRUE(title.has_value());
    EXPECT_NEAR(title->Min.x, 12, 1.5);
    EXPECT_NEAR(title->Min.y, 14, 3);

    float x = 400;
    for (const char* label : labels) {
        const DrawnItem& button = ui.item(label);
        EXPECT_EQ(button.min, ImVec2(x, 14)) << label;
        EXPECT_EQ(button.max, ImVec2(x + 100, 42)) << label;
        x += 106;
    }
    EXPECT_EQ(ui.item("Ram").max.x, 924);
}

TEST(MainWindowTest, ButtonRowIsCentredOnNarrowerWindowsToo) {
    UiDriver ui(1000, 700);
    AppState app;
    ui.frame(app);
    EXPECT_EQ(ui.item("Overview").min.x, 300);
    EXPECT_EQ(ui.item("Ram").max.x, 824);
}

TEST(MainWindowTest, StartsOnTheOverviewWithOnlyItsButtonMarked) {
    UiDriver ui;
    AppState app;
    ui.frame(app);
    EXPECT_EQ(app.activeTab, Tab::Overview);
    EXPECT_EQ(markedButtons(ui), Names{"Overview"});
    EXPECT_EQ(ui.colorAt(ui.item("Folders").min + ImVec2(3, 3)), plain);
}

TEST(MainWindowTest, ClickingAButtonMakesItsTabActiveAndMovesTheMark) {
    for (int target = 0; target < tabCount; ++target) {
        UiDriver ui;
        AppState app;
        ui.frame(app);
        ui.clickItem(app, labels[target]);
        EXPECT_EQ(app.activeTab, static_cast<Tab>(target)) << labels[target];
        ui.moveMouse(ImVec2(600, 700)); // away from the buttons, so no hover colour
        ui.frame(app);
        EXPECT_EQ(markedButtons(ui), Names{labels[target]});
    }
}

TEST(MainWindowTest, InTheClickFrameButtonsRightOfTheClickAlreadyCompareWithTheNewTab) {
    UiDriver ui;
    AppState app;
    app.activeTab = Tab::Ram;
    ui.frame(app);
    EXPECT_EQ(markedButtons(ui), Names{"Ram"});
    ui.moveMouse(ui.item("Overview").center());
    ui.frame(app);
    ui.pressMouse();
    ui.frame(app);
    ui.releaseMouse();
    ui.frame(app); // the click frame: Overview was drawn unmarked, and Ram now compares with Overview
    EXPECT_EQ(app.activeTab, Tab::Overview);
    EXPECT_EQ(markedButtons(ui), Names{});
    ui.frame(app);
    EXPECT_EQ(ui.colorAt(ui.item("Ram").min + ImVec2(3, 3)), plain);
}

TEST(MainWindowTest, ClickingTheActiveTabChangesNothing) {
    UiDriver ui;
    AppState app;
    app.activeTab = Tab::Cleanup;
    ui.frame(app);
    ui.clickItem(app, "Cleanup");
    EXPECT_EQ(app.activeTab, Tab::Cleanup);
    ui.moveMouse(ImVec2(600, 700));
    ui.frame(app);
    EXPECT_EQ(markedButtons(ui), Names{"Cleanup"});
}

TEST(MainWindowTest, ATabValueOutOfRangeDrawsOnlyTheBar) {
    UiDriver ui;
    AppState app;
    app.activeTab = static_cast<Tab>(7);
    ui.frame(app);
    EXPECT_EQ(markedButtons(ui), Names{});
    EXPECT_NE(ui.findItem("Ram"), nullptr);
}

TEST(MainWindowTest, FirstFrameQueriesTheDriveCapacity) {
    UiDriver ui;
    AppState app;
    EXPECT_FALSE(app.driveStatus.queried);
    ui.frame(app);
    EXPECT_TRUE(app.driveStatus.queried);
    EXPECT_GT(app.driveStatus.totalGb, 0);
}

TEST(MainWindowTest, EveryWorkerBringsItsNewsToTheOneHandler) {
    FixtureTree tree;
    tree.file("a.txt", 10);
    AppState app;
    std::atomic<int> news{0};
    app.setNewsHandler([&news] { ++news; });
    app.scan.startScan(tree.path());
    app.scan.stopScan(); // joins the worker, whose end is news
    EXPECT_GE(news, 1) << "the scan";
    ASSERT_TRUE(app.junkCleaner.hasNews);
    ASSERT_TRUE(app.memoryPanel.hasNews);
    const int afterScan = news;
    app.junkCleaner.hasNews();
    app.memoryPanel.hasNews();
    EXPECT_EQ(news, afterScan + 2) << "the cleaner and the trim";
    app.setNewsHandler({});
    EXPECT_FALSE(app.junkCleaner.hasNews);
    EXPECT_FALSE(app.memoryPanel.hasNews);
}

} // namespace
