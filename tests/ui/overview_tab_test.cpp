/*
 * Drives the Overview tab through simulated frames and checks what it shows: storage lines, scan
 * controls, category breakdown and folder map. A test typically fills an AppState by hand with
 * setDrive and publish, draws a frame with UiDriver, then reads back the recorded text, the items,
 * the pixel colours and the map's rectangles. Input takes effect when a frame is drawn after it,
 * so a mouse move is followed by a frame before its result is checked. Some tests run a real scan
 * on a FixtureTree instead, and wait for its worker before reading results. Scan state, chosen
 * folder, zoom and map layout live in AppState, which is how one pane or tab sees what another
 * changed.
 */
#include "app/app_state.h"
#include "common/text_shortening.h"
#include "drive_fixture.h"
#include "fixture_tree.h"
#include "platform/volume.h"
#include "platform/wording.h"
#include "scan_waiting.h"
#include "tree_builder.h"
#include "ui_driver.h"
#include "views/folder_map.h"
#include "views/overview_figures.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr std::uint64_t gib = 1073741824;
// The label depends on the platform's system drive, so it is built with the application's own
// function instead of being spelled out.
const std::string scanButton = scanButtonText(systemDrivePath());
// Channels are the theme's fractions times 255, rounded: 0.12 gives 30.6 and so 31, 0.15 gives
// 38.25 and so 38.
constexpr UiDriver::Color paneBackground{31, 31, 38}; // the theme's child background (0.12, 0.12, 0.15)
constexpr UiDriver::Color blue{64, 140, 242};
constexpr UiDriver::Color red{230, 77, 51};

// Dear ImGui names a child window after its parent, a slash, its own name, an underscore and an
// id, so "##left" is found by the part "/##left_". The window exists once a frame has drawn it;
// before that the result is null.
ImGuiWindow* childWindow(const std::string& name) {
    for (ImGuiWindow* window : GImGui->Windows) {
        if (std::string(window->Name).find("/" + name + "_") != std::string::npos) {
            return window;
        }
    }
    return nullptr;
}

// The heights between 58 and 800 at which the pixel `x` pixels from the left has `color`.
std::vector<float> rowsOfColor(const UiDriver& ui, float x, UiDriver::Color color) {
    std::vector<float> rows;
    for (float y = 58; y < 800; y += 1) {
        if (ui.colorAt(ImVec2(x, y)) == color) {
            rows.push_back(y);
        }
    }
    return rows;
}

// Blends a translucent fill over an opaque colour channel by channel, to give the colour a pixel
// should end up with. A channel of 200 with alpha 128 over 31 gives 100.4 + 15.4, rounded to 116.
UiDriver::Color over(const MapColor& fill, UiDriver::Color under) {
    const float a = fill.a / 255.0f;
    return UiDriver::Color{static_cast<int>(std::lround(fill.r * a + under.r * (1 - a))),
                           static_cast<int>(std::lround(fill.g * a + under.g * (1 - a))),
                           static_cast<int>(std::lround(fill.b * a + under.b * (1 - a)))};
}

// The colour a label is written in on a top-level tile of `category`.
UiDriver::Color labelColor(CategoryId category) {
    // The text colour is picked for the fill as it is seen, so the translucent fill is first
    // flattened onto the pane. That holds for a tile lying directly on the pane, which is why this
    // serves top-level tiles; `false` asks for the fill without the mouse over it.
    const MapColor shown = opaqueOver(folderFillColor(category, false),
                                      MapColor{static_cast<std::uint8_t>(paneBackground.r),
                                               static_cast<std::uint8_t>(paneBackground.g),
                                               static_cast<std::uint8_t>(paneBackground.b), 255});
    const MapColor text = labelColorOn(shown);
    return UiDriver::Color{text.r, text.g, text.b};
}

// A point inside the folder's rectangle on the map, off the diagonals along
// which the triangles of a filled rectangle meet.
ImVec2 inside(const AppState& app, const FolderNode& node) {
    // In a 100 by 100 rectangle the point is (25, 60), while the diagonals pass x 25 at y 25 and y
    // 75. It also lies well below the label at the top of a tile. The map must have been laid out
    // by a frame first: a folder that is not on it has an empty rectangle.
    const MapRectangle r = app.views.map.rectangleOf(node);
    return ImVec2(r.x + r.width * 0.25f, r.y + r.height * 0.6f);
}

// Puts a tree in place as a finished scan would, without a worker. The category rows stay empty,
// so the breakdown does not come into tests of the map. `root` may be null, for a result without a
// tree.
void publish(AppState& app, std::shared_ptr<FolderNode> root) {
    app.scan.publish(emptyCategoryRows(), {}, std::move(root));
}

TEST(OverviewTabTest, StorageLinesInOrderAndTheUsageBarTurnsRedAbove80Percent) {
    struct Case {
        float percent;
        UiDriver::Color bar;
    };
    // The limit itself still counts as blue: 80.0 must not turn the bar red, 80.1 must.
    for (const Case c : {Case{80.0f, blue}, Case{80.1f, red}}) {
        UiDriver ui;
        AppState app;
        // On a drive of 100 GB the used gigabytes and the used percentage are the same number, so
        // one value serves for both.
        setDrive(app, 100, c.percent, c.percent);
        ui.frame(app);
        const auto total = ui.text().find("Total:     100.00 GB");
        // Just the whole part is searched for, which is 80 in both cases.
        const auto used = ui.text().find("Used:      " + std::to_string(static_cast<int>(c.percent)));
        const auto free = ui.text().find("Free:      ");
        ASSERT_NE(total, std::string::npos);
        EXPECT_LT(total, used);
        EXPECT_LT(used, free);
        // Column 40 is close to the bar's left end, so it is filled in both cases. The active
        // tab's button has the same blue, but stands further right and above the rows searched.
        const auto barRows = rowsOfColor(ui, 40, c.bar);
        EXPECT_GE(barRows.size(), 16u) << c.percent; // the 20-pixel bar less its rounded edges
        EXPECT_TRUE(rowsOfColor(ui, 40, c.bar == blue ? red : blue).empty());
        EXPECT_TRUE(ui.showsText(c.percent == 80.0f ? "80.0%" : "80.1%"));
    }
}

TEST(OverviewTabTest, PanesAndMapAreaFollowTheWindowWidth) {
    UiDriver ui;
    AppState app;
    setDrive(app, 100, 50, 50);
    auto whole = makeFolder("/a", 10);
    // The root has no bytes of its own, so its one child accounts for the whole total of 10.
    publish(app, makeFolder("/", 0, {whole}));
    ui.frame(app);
    ASSERT_NE(childWindow("##left"), nullptr);
    ASSERT_NE(childWindow("##right"), nullptr);
    EXPECT_EQ(childWindow("##left")->Size, ImVec2(456, 734));
    EXPECT_EQ(childWindow("##right")->Size, ImVec2(728, 734));
    EXPECT_EQ(childWindow("##right")->Pos.x - (childWindow("##left")->Pos.x + 456), 8);
    // A folder holding all the bytes covers the whole map area, below the breadcrumb line.
    const MapRectangle covered = app.views.map.rectangleOf(*whole);
    EXPECT_EQ(covered.width, 708);
    EXPECT_EQ(covered.height, 672 - ImGui::GetTextLineHeightWithSpacing());
    EXPECT_EQ(covered.x, childWindow("##right")->Pos.x + 8);
}

// The line the scanning view shows under "Scanning...".
std::string scanningLine(const UiDriver& ui) {
    // The line break belongs to the heading searched for, so the result starts at the next line.
    // Without the scanning view the result is empty. When no further line break follows, the
    // length passed to substr is huge and is cut at the end of the text.
    const std::string heading = "Scanning...\n";
    const auto start = ui.text().find(heading);
    if (start == std::string::npos) {
        return "";
    }
    const auto from = start + heading.size();
    return ui.text().substr(from, ui.text().find('\n', from) - from);
}

TEST(OverviewTabTest, ScanningViewShowsThePathOnOneLineTheCountAndCappedProgress) {
    struct Case {
        std::string status, shown; // an empty `shown`: cut, its end kept
    };
    // With "/ab" and "/abc" in front this makes paths of 45 and 46 characters, both of which must
    // appear whole.
    const std::string tail42(42, 'x');
    // 309 characters, too wide for the left pane, so the start has to give way and the end stays.
    const std::string deep = "/top/" + std::string(300, 'd') + "/end";
    // In the third path the line break, the tab and the delete character each become a question
    // mark. A line break is legal in a file name on Linux, and drawn as it is would split the path
    // over two lines.
    for (const Case& c : {Case{"/ab" + tail42, "/ab" + tail42}, Case{"/abc" + tail42, "/abc" + tail42},
                          Case{"/a\nb\tc\x7f", "/a?b?c?"}, Case{deep, ""}}) {
        UiDriver ui;
        AppState app;
        // 512 GB are in use here, and the scan below has counted 1024 GB: twice that, which would
        // be 200% if the progress were not held at 100.0%.
        setDrive(app, 1000, 512, 51.2f);
        auto rows = emptyCategoryRows();
        // The row has files but no bytes. It is still listed, as "5 files - 0 B", since the number
        // of files decides, not their size.
        rows[CategoryId::Media].fileCount = 5; // what the scan has counted so far
        app.scan.publishSoFar(rows, nullptr, 0, nullptr);
        // Set by hand with no worker behind it, so that the view can be drawn in a fixed state.
        // The flag is taken back at the end of the loop, before the AppState goes away.
        app.scan.scanning = true;
        app.scan.setScannedCounts(1234, 1024 * gib);
        app.scan.setStatusText(c.status);
        ui.frame(app);
        const std::string line = scanningLine(ui);
        if (!c.shown.empty()) {
            EXPECT_EQ(line, c.shown);
        } else {
            const std::string cut(ellipsis);
            // At least 20 bytes of the path must be left after the ellipsis, so that a line cut
            // down to almost nothing does not pass.
            ASSERT_GT(line.size(), cut.size() + 20) << line;
            EXPECT_EQ(line.substr(0, cut.size()), cut);
            // What follows the ellipsis must be the unchanged end of the path, "/end" included.
            EXPECT_TRUE(c.status.ends_with(line.substr(cut.size()))) << line;
            const ImGuiWindow* pane = childWindow("##left");
            ASSERT_NE(pane, nullptr);
            // The cut is made to fit, so the line is measured in the current font against the
            // width the pane has for its content.
            EXPECT_LE(ImGui::CalcTextSize(line.c_str()).x, pane->WorkRect.GetWidth());
        }
        EXPECT_TRUE(ui.showsText("Scanned: 1234 files"));
        EXPECT_TRUE(ui.showsText("100.0%"));
        EXPECT_NE(ui.findItem("Stop"), nullptr);
        EXPECT_EQ(ui.findItem(scanButton), nullptr);
        EXPECT_TRUE(ui.showsText("CATEGORY BREAKDOWN")) << ui.text();
        EXPECT_TRUE(ui.showsText("Media (.mp4, .jpg, .mp3)\n   5 files - 0 B")) << ui.text();
        EXPECT_TRUE(ui.showsText("FOLDER MAP [ Strips ] [ Squares ]\nScanning\xE2\x80\xA6"))
            << "no tree gathered yet";
        EXPECT_FALSE(ui.showsText("Run a scan to see the folder map."));
        app.scan.scanning = false;
    }
}

TEST(OverviewTabTest, StopEndsTheRunningScanAndPublishesWhatItGathered) {
    FixtureTree tree;
    // 100 folders of 200 files each: enough work that the scan is normally still running when the
    // first frame is drawn.
    for (int folder = 0; folder < 100; ++folder) {
        tree.chain(std::string("d").append(std::to_string(folder)), "x", 1, 200);
    }
    UiDriver ui;
    AppState app;
    setDrive(app, 100, 50, 50);
    app.scan.startScan(tree.path());
    ui.frame(app);
    // How fast the disk is cannot be controlled from here. If the scan is over already there is no
    // Stop button to test, and the test is skipped instead of failing.
    if (ui.findItem("Stop") == nullptr) {
        GTEST_SKIP() << "the scan of 20,000 files ended before the first frame";
    }
    ui.clickItem(app, "Stop");
    EXPECT_FALSE(app.scan.scanning) << "stopScan returns once the worker has ended";
    // The folder map pane, drawn after the left one, sees in the same frame
    // that no scan runs any more and shows what the stopped scan published.
    EXPECT_TRUE(!app.views.map.rects().empty() || ui.showsText("Nothing here takes space"));
    // Stopping does not throw the work away: there is a root even though the scan did not reach
    // its end.
    EXPECT_NE(app.scan.results()->root, nullptr);
    EXPECT_EQ(app.scan.statusText(), "Scan stopped.");
}

TEST(OverviewTabTest, ScanButtonNamesTheSystemDrive) {
    UiDriver ui;
    AppState app;
    setDrive(app, 100, 50, 50);
    ui.frame(app);
    const DrawnItem& button = ui.item(scanButton);
    EXPECT_EQ(button.max.y - button.min.y, 36);
    EXPECT_TRUE(ui.showsText("Run a scan to see the folder map."));
    EXPECT_FALSE(ui.showsText("CATEGORY BREAKDOWN"));
}

TEST(OverviewTabTest, BreakdownListsOnlyCategoriesWithFilesInIdOrder) {
    UiDriver ui;
    AppState app;
    // The drive has 6 GB in use while the rows add up to 4 GB, so a bar drawn as a share of the
    // drive would have another length than one drawn as a share of the scan.
    setDrive(app, 100, 6, 6);
    auto rows = emptyCategoryRows();
    rows[CategoryId::Junk] = {"Junk Files (.tmp, .log)", gib, 2};
    rows[CategoryId::Media] = {"Media (.mp4, .jpg, .mp3)", 3 * gib, 3};
    app.scan.publish(rows, {}, nullptr);
    ui.frame(app);
    const std::string& text = ui.text();
    EXPECT_TRUE(ui.showsText("CATEGORY BREAKDOWN"));
    const auto media = text.find("? Media (.mp4, .jpg, .mp3)\n   3 files - 3.00 GB");
    const auto junk = text.find("? Junk Files (.tmp, .log)\n   2 files - 1.00 GB");
    ASSERT_NE(media, std::string::npos) << text;
    ASSERT_NE(junk, std::string::npos) << text;
    EXPECT_LT(media, junk);
    // These categories have rows too, but with no files in them, and so get no line.
    EXPECT_FALSE(ui.showsText("Applications"));
    EXPECT_FALSE(ui.showsText("Documents"));

    // Each bar is the category's share of what was scanned, whatever the
    // drive holds: Media three quarters, Junk one quarter. The bars span the
    // pane's content, x 16 to 456.
    const UiDriver::Color mediaGreen{64, 191, 140}, junkRed{230, 89, 77};
    // The content is 440 pixels wide. Media's 3 of 4 GB end at 16 + 330 = 346, between the two
    // columns tested, and Junk's 1 of 4 GB at 16 + 110 = 126, between 120 and 132. Measured
    // against the 6 GB in use, Media would end at 236 and column 340 would be bare.
    EXPECT_FALSE(rowsOfColor(ui, 340, mediaGreen).empty());
    EXPECT_TRUE(rowsOfColor(ui, 352, mediaGreen).empty());
    EXPECT_FALSE(rowsOfColor(ui, 120, junkRed).empty());
    EXPECT_TRUE(rowsOfColor(ui, 132, junkRed).empty());
}

TEST(OverviewTabTest, FoldersThatCouldNotBeReadGetOneHintLineUnderTheBreakdown) {
    const ImRect leftPane(0, 58, 456, 800);
    const UiDriver::Color hint{128, 128, 128};
    auto rows = emptyCategoryRows();
    rows[CategoryId::Media] = {"Media (.mp4, .jpg, .mp3)", 3 * gib, 3};
    // No folder, one and several: no line at all, the singular and the plural.
    for (const std::uint64_t unreadable : {0, 1, 3}) {
        UiDriver ui;
        AppState app;
        setDrive(app, 100, 6, 6);
        app.scan.publish(rows, {}, nullptr, unreadable);
        ui.frame(app);
        const std::string line =
            std::to_string(unreadable) + (unreadable == 1 ? " folder" : " folders") + " could not be read";
        if (unreadable == 0) {
            EXPECT_FALSE(ui.showsText("could not be read")) << ui.text();
            // Nothing else in the left pane uses the hint colour in this state, so that in the
            // other cases any glyph of this colour belongs to the line.
            EXPECT_FALSE(ui.glyphBounds(leftPane, hint).has_value());
            continue;
        }
        EXPECT_TRUE(ui.showsText("   3 files - 3.00 GB\n" + line + "\n")) << ui.text();
        const auto shown = ui.glyphBounds(leftPane, hint);
        ASSERT_TRUE(shown.has_value()) << "in the hint colour";
        const auto breakdown = ui.glyphBounds(ImRect(0, 58, 456, shown->Min.y));
        ASSERT_TRUE(breakdown.has_value());
        EXPECT_LT(breakdown->Max.y, shown->Min.y) << "under the breakdown";

        // While a scan runs, the line counts what it has found so far.
        app.scan.publishSoFar(rows, nullptr, unreadable + 1, nullptr);
        // The running count is one above the published one, 2 against 1 and 4 against 3, so the
        // text tells which of the two was drawn. Both are plural.
        app.scan.scanning = true;
        ui.frame(app);
        EXPECT_TRUE(ui.showsText(std::to_string(unreadable + 1) + " folders could not be read"));
        app.scan.scanning = false;
    }
}

// Dear ImGui widgets hide the part of a label from "##" on, which would leave a folder of this
// name without any label. The map and its tooltip must print the name as plain text.
TEST(OverviewTabTest, MapLabelsAndTooltipsShowNamesWithHashesWhole) {
    UiDriver ui;
    AppState app;
    setDrive(app, 100, 50, 50);
    auto hashed = makeFolder("/data/##a##b", 600, {}, CategoryId::Media, 2);
    publish(app, makeFolder("/", 0, {hashed, makeFolder("/data/other", 400)}));
    // The corner is away from the map, so no tile is lit and the label stands on the plain fill
    // that labelColor assumes.
    ui.moveMouse(ImVec2(5, 795));
    ui.frame(app);
    const MapRectangle r = app.views.map.rectangleOf(*hashed);
    const auto label =
        ui.glyphBounds(ImRect(r.x, r.y, r.x + r.width, r.y + 16), labelColor(CategoryId::Media));
    ASSERT_TRUE(label.has_value());
    // CalcTextSize counts the hashes unless told otherwise, so this is the width of the whole
    // name. A label cut at the first or second "##" would be narrower.
    EXPECT_NEAR(label->GetWidth(), ImGui::CalcTextSize("##a##b").x, 2.0f);

    ui.moveMouse(inside(app, *hashed));
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("##a##b\n600 B (2 files)")) << ui.text();
}

TEST(OverviewTabTest, MapIsDrawnInEachFoldersDominantColourAndLightsUpUnderTheMouse) {
    UiDriver ui;
    AppState app;
    setDrive(app, 100, 50, 50);
    auto media = makeFolder("/data/media", 600, {}, CategoryId::Media);
    auto docs = makeFolder("/data/docs", 400, {}, CategoryId::Document);
    // The smaller folder is handed over first, so the order on the map must come from the sizes.
    publish(app, makeFolder("/", 0, {docs, media}));
    ui.moveMouse(ImVec2(5, 795));
    ui.frame(app);
    EXPECT_EQ(ui.colorAt(inside(app, *media)),
              over(folderFillColor(CategoryId::Media, false), paneBackground));
    EXPECT_EQ(ui.colorAt(inside(app, *docs)),
              over(folderFillColor(CategoryId::Document, false), paneBackground));
    EXPECT_LT(app.views.map.rectangleOf(*media).x, app.views.map.rectangleOf(*docs).x) << "largest first";

    ui.moveMouse(inside(app, *docs));
    ui.frame(app);
    EXPECT_EQ(ui.colorAt(inside(app, *docs)),
              over(folderFillColor(CategoryId::Document, true), paneBackground));
    // Moving to one tile must leave the other in its plain colour.
    EXPECT_EQ(ui.colorAt(inside(app, *media)),
              over(folderFillColor(CategoryId::Media, false), paneBackground));
}

// Draws the rectangles alone in a bare window and returns how many vertices they added. The count
// starts after Begin, so whatever the window itself has put in the list is left out. The frame
// stays readable afterwards, which the colour checks below rely on.
int mapVertices(UiDriver& ui, const std::vector<MapRect>& rects) {
    int vertices = 0;
    ui.frame([&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(ui.width(), ui.height()));
        ImGui::Begin("map", nullptr, ImGuiWindowFlags_NoDecoration);
        const int before = ImGui::GetWindowDrawList()->VtxBuffer.Size;
        drawFolderMap(rects, -1, 1);
        vertices = ImGui::GetWindowDrawList()->VtxBuffer.Size - before;
        ImGui::End();
    });
    return vertices;
}

// The map of a large tree is thousands of small rectangles, and under
// software OpenGL every vertex is paid for again in every frame the window
// draws: most of a frame's cost.
TEST(OverviewTabTest, MapRectanglesCostAFewVerticesEachWhateverTheirSize) {
    UiDriver ui;
    struct Case {
        float size;
        int vertices; // for a rectangle of the top level, outline and fill
    };
    // A filled rectangle without rounded corners takes 4 vertices. At 3 pixels there is one such
    // fill, from 8 pixels on one for the outline and one for the inside, and 60 pixels cost no
    // more than 8.
    for (const Case& c : {Case{3, 4}, Case{8, 8}, Case{60, 8}}) {
        std::vector<MapRect> rects;
        // Ten columns by five rows with 2 pixels between neighbours. With size 8, rectangle 23
        // stands in column 3 and row 2, at (40, 30). The division by ten in the row is meant to
        // drop the remainder.
        for (int i = 0; i < 50; ++i) {
            const float x = 10 + static_cast<float>(i % 10) * (c.size + 2);
            const float y = 10 + static_cast<float>(i / 10) * (c.size + 2);
            rects.push_back(MapRect{x,
                                    y,
                                    c.size,
                                    c.size,
                                    CategoryId::Media,
                                    MapLabel::None,
                                    "",
                                    "",
                                    -1,
                                    MapRectangle{x + 1, y + 1, c.size - 2, c.size - 2},
                                    {},
                                    {},
                                    {},
                                    {}});
        }
        EXPECT_EQ(mapVertices(ui, rects), 50 * c.vertices) << c.size << " pixels";
    }
    // Inside another, a rectangle is one fill, and a folder that its tiles
    // cover is not painted at all: every outline inside a rectangle of the
    // top level is the colour that rectangle paints once under all it
    // holds, however deep, so no pixel is painted more than twice.
    std::vector<MapRect> nested{
        MapRect{0, 0, 504, 14, CategoryId::Media, MapLabel::None, "", "", -1, {}, {}, {}, {}, {}},
        MapRect{1, 1, 502, 12, CategoryId::Media, MapLabel::None, "", "", 0, {}, {}, {}, {}, {}}};
    // The tiles stand side by side from x 2 to 502 and fill the second folder, whose index 1 they
    // name as their parent; that folder names index 0, and -1 means the top level. Each fill is
    // one pixel smaller on every side, which lets the colour below show as the outline.
    for (int i = 0; i < 50; ++i) {
        const float x = 2 + static_cast<float>(i) * 10;
        nested.push_back(MapRect{
            x, 2, 10, 10, CategoryId::Media, MapLabel::None, "", "", 1, {x + 1, 3, 8, 8}, {}, {}, {}, {}});
    }
    // 4 for the top-level rectangle, none for the folder its tiles cover, and 4 for each tile: 204
    // in all.
    EXPECT_EQ(mapVertices(ui, nested), 4 + 50 * 4);
    const UiDriver::Color outline{20, 20, 30};
    // The second tile spans x 12 to 22 and y 2 to 12, and its fill x 13 to 21 and y 3 to 11. The
    // points tested are pixel centres, half a pixel from those borders.
    EXPECT_EQ(ui.colorAt(ImVec2(12.5f, 7.5f)), outline) << "the second one's left edge";
    EXPECT_EQ(ui.colorAt(ImVec2(21.5f, 7.5f)), outline) << "its right edge";
    EXPECT_EQ(ui.colorAt(ImVec2(16.5f, 2.5f)), outline) << "its top edge";
    EXPECT_EQ(ui.colorAt(ImVec2(16.5f, 1.5f)), outline) << "its folder's top edge";
    EXPECT_NE(ui.colorAt(ImVec2(16.5f, 7.5f)), outline) << "its fill";
}

TEST(OverviewTabTest, TooltipNamesTheDeepestFolderUnderTheMouse) {
    UiDriver ui;
    AppState app;
    setDrive(app, 100, 50, 50);
    auto inner = makeFolder("/data/outer/inner", 1048576, {}, CategoryId::Media, 7);
    // `outer` has no bytes of its own, so a point in `inner` lies in both folders and the tooltip
    // has to choose.
    auto outer = makeFolder("/data/outer", 0, {inner});
    publish(app, makeFolder("/", 0, {outer, makeFolder("/data/other", 524288)}));
    ui.frame(app);
    ui.moveMouse(inside(app, *inner));
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("inner\n1.0 MB (7 files)")) << ui.text();

    ui.moveMouse(ImVec2(5, 795));
    ui.frame(app);
    EXPECT_FALSE(ui.showsText("(7 files)"));
}

// A node_modules of 600 packages of 1 MB: each under 2 pixels wide, and the
// map went blank where they are while the tooltip still named one.
TEST(OverviewTabTest, SubfoldersTooSmallToDrawAreDrawnAsOneTileThatSaysHowManyItHolds) {
    UiDriver ui;
    AppState app;
    setDrive(app, 100, 50, 50);
    std::vector<std::shared_ptr<FolderNode>> packages;
    for (int i = 0; i < 600; ++i) {
        // 600 folders over a map about 700 pixels wide leave little more than one pixel each.
        packages.push_back(makeFolder("/nm/pkg" + std::to_string(i), 1048576, {}, CategoryId::Document, 2));
    }
    auto modules = makeFolder("/nm", 0, packages, CategoryId::Document, 0);
    publish(app, makeFolder("/", 0, {modules}));
    ui.moveMouse(ImVec2(5, 795));
    ui.frame(app);
    const MapRectangle whole = app.views.map.rectangleOf(*modules);
    // Below the header band, where the tile that stands for the packages lies.
    const ImVec2 middle(whole.x + whole.width * 0.5f, whole.y + whole.height * 0.6f);
    EXPECT_NE(ui.colorAt(middle), over(folderFillColor(CategoryId::Document, false), paneBackground))
        << "a tile over the folder's own fill";
    // Here the gathered tile is the last in the list, which the next check confirms. `small` and
    // `r` refer into the map's own list, so they are read before another frame is drawn.
    const MapTile& small = app.views.map.tiles().back();
    ASSERT_EQ(small.smallFolders, 600u);
    const MapRectangle& r = small.rectangle;
    const auto label = ui.glyphBounds(ImRect(r.x, r.y, r.x + r.width, r.y + 16));
    ASSERT_TRUE(label.has_value()) << "the tile is labelled";
    EXPECT_NEAR(label->GetWidth(), ImGui::CalcTextSize("600 small folders").x, 2.0f);
    const auto header = ui.glyphBounds(ImRect(whole.x, whole.y, whole.x + whole.width, r.y));
    ASSERT_TRUE(header.has_value()) << "the folder that holds them is labelled above them";
    EXPECT_LE(header->Max.y, r.y);

    ui.moveMouse(middle);
    ui.frame(app);
    // The size is the sum over the gathered folders, 600 times 1 MB.
    EXPECT_TRUE(ui.showsText("600 small folders in nm\n600.0 MB\nEach too small to draw on its own"))
        << ui.text();
    EXPECT_FALSE(ui.showsText("pkg")) << "no package is named where none is drawn";
}

TEST(OverviewTabTest, TheTooltipOfAFolderReadInPartSaysThatPartIsLeftOut) {
    UiDriver ui;
    AppState app;
    setDrive(app, 100, 50, 50);
    auto partial = makeFolder("/data/partial", 600, {}, CategoryId::Media, 3);
    // Marks the folder as a scan would when it could not read everything in it; the sizes stay as
    // given.
    partial->unreadable = true;
    auto whole = makeFolder("/data/whole", 400);
    publish(app, makeFolder("/", 0, {partial, whole}));
    ui.frame(app);
    ui.moveMouse(inside(app, *partial));
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("partial\n600 B (3 files)\n(read in part) Part of this folder could not be "
                             "read; its size leaves that "
                             "part out"))
        << ui.text();

    ui.moveMouse(inside(app, *whole));
    ui.frame(app);
    // The second folder carries no mark. Its tooltip shows that the remark belongs to one folder
    // and goes when the mouse moves on.
    EXPECT_TRUE(ui.showsText("whole\n400 B (1 files)")) << ui.text();
    EXPECT_FALSE(ui.showsText("could not be read")) << ui.text();
}

TEST(OverviewTabTest, NoTreeOrAnEmptyTreeShowsTheHint) {
    struct Case {
        std::shared_ptr<FolderNode> root;
        std::string hint, notShown;
    };
    // No tree means that nothing was scanned yet. In the second case there is a tree, but its 0
    // bytes give no tile an area. The two hints must not be mixed up.
    for (const Case& c : {Case{nullptr, "Run a scan to see the folder map.", "Nothing here takes space"},
                          Case{makeFolder("/", 0, {makeFolder("/a", 0)}), "Nothing here takes space",
                               "Run a scan to see the folder map."}}) {
        UiDriver ui;
        AppState app;
        setDrive(app, 100, 50, 50);
        publish(app, c.root);
        ui.frame(app);
        EXPECT_TRUE(ui.showsText(c.hint)) << ui.text();
        EXPECT_FALSE(ui.showsText(c.notShown)) << ui.text();
        EXPECT_TRUE(app.views.map.rects().empty());
    }
}

TEST(OverviewTabTest, AFailedScanLeavesItsStatusUnderTheScanButtonInTheHintColour) {
    constexpr UiDriver::Color hint{128, 128, 128};
    for (const std::string_view status : {scanOutOfMemoryText, scanThreadFailedText}) {
        UiDriver ui;
        AppState app;
        setDrive(app, 100, 50, 50);
        app.scan.setStatusText(status);
        ui.frame(app);
        // The recorded text shows a button as its label in brackets, so the line break after it
        // means that the status is the very next line.
        EXPECT_TRUE(ui.showsText("[ " + scanButton + " ]\n" + std::string(status) + "\n")) << ui.text();
        const DrawnItem& button = ui.item(scanButton);
        // A strip as wide as the button and 24 pixels high, just below it, where the status line
        // is drawn.
        const ImRect under(button.min.x, button.max.y, button.max.x, button.max.y + 24);
        const auto line = ui.glyphBounds(under);
        ASSERT_TRUE(line.has_value()) << status;
        EXPECT_GT(line->Min.y, button.max.y);
        EXPECT_EQ(ui.glyphColors(under), std::vector<UiDriver::Color>{hint}) << status;
    }
}

TEST(OverviewTabTest, AChosenFolderNamesTheButtonWithItsPathWholeInATooltipAndIsWhatItScans) {
    FixtureTree tree;
    const std::string deep = tree.folder("a-rather-long-folder-name/and-another-one-below-it");
    tree.file("a-rather-long-folder-name/and-another-one-below-it/report.pdf", 1000);
    UiDriver ui;
    AppState app;
    setDrive(app, 100, 50, 50);
    app.scanRoot = deep;
    ui.frame(app);
    const std::string label = scanButtonLabel(deep, systemDrivePath());
    // Checked first because the rest depends on it: if the label held the whole path, finding that
    // path after the mouse move would say nothing about the tooltip.
    ASSERT_LT(label.size(), ("Scan " + deep).size()) << "the path is long enough to be shortened";
    EXPECT_TRUE(ui.showsText("[ " + label + " ]")) << ui.text();
    // Before the mouse is on the button the whole path appears nowhere, so the tooltip alone can
    // bring it.
    EXPECT_FALSE(ui.showsText(deep));

    ui.moveMouse(ui.item(label).center());
    ui.frame(app);
    EXPECT_TRUE(ui.showsText(deep)) << "the whole path in the tooltip";

    ui.clickItem(app, label);
    ASSERT_TRUE(waitForScanEnd(app.scan)) << "the scan of one file did not end";
    const auto results = app.scan.results();
    ASSERT_NE(results->root, nullptr);
    // The root is named by its whole path, not by its last part.
    EXPECT_EQ(results->root->name, deep);
    EXPECT_EQ(results->root->totalSize, 1000u);
}

TEST(OverviewTabTest, AFolderThatCouldNotBeOpenedIsSaidInTheHintColourUntilAScanStarts) {
    constexpr UiDriver::Color hint{128, 128, 128};
    UiDriver ui;
    AppState app;
    setDrive(app, 100, 50, 50);
    app.scanRootNotice = "cannot open '/nowhere': No such file or directory";
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("[ " + scanButton + " ]\ncannot open '/nowhere': No such file or directory\n"))
        << ui.text();
    const DrawnItem& button = ui.item(scanButton);
    const ImRect under(button.min.x, button.max.y, button.max.x, button.max.y + 24);
    EXPECT_EQ(ui.glyphColors(under), std::vector<UiDriver::Color>{hint});

    FixtureTree tree; // scanned in place of the system drive, which this test leaves alone
    app.scanRoot = tree.path();
    // The button takes its new label when it is drawn, so a frame must come before the click that
    // looks it up.
    ui.frame(app);
    ui.clickItem(app, scanButtonLabel(tree.path(), systemDrivePath()));
    ASSERT_TRUE(waitForScanEnd(app.scan)) << "the scan of an empty folder did not end";
    ui.frame(app);
    EXPECT_FALSE(ui.showsText("cannot open")) << ui.text();
}

TEST(OverviewTabTest, ACompleteOrStoppedScanLeavesNoStatusLine) {
    for (const std::string_view status : {scanCompleteText, scanStoppedText}) {
        UiDriver ui;
        AppState app;
        setDrive(app, 100, 50, 50);
        app.scan.setStatusText(status);
        ui.frame(app);
        EXPECT_FALSE(ui.showsText(std::string(status))) << status;
        const DrawnItem& button = ui.item(scanButton);
        // The strip under the button must hold no glyph at all, whatever its text or colour.
        EXPECT_FALSE(ui.glyphBounds(ImRect(button.min.x, button.max.y, button.max.x, button.max.y + 24)))
            << status;
    }
}

TEST(OverviewTabTest, TheFailureLineStaysUntilTheNextScanStarts) {
    FixtureTree tree;
    tree.file("a.txt", 100);
    UiDriver ui;
    AppState app;
    setDrive(app, 100, 50, 50);
    app.scan.setStatusText(scanOutOfMemoryText);
    ui.frame(app);
    // Clicking in the window and drawing more frames must not clear the line.
    ui.clickItem(app, "Overview");
    ui.frames(app, 3);
    EXPECT_TRUE(ui.showsText(std::string(scanOutOfMemoryText)));

    // Started directly, not with the button: the line goes because a scan starts, whichever way
    // that happens.
    app.scan.startScan(tree.path());
    ui.frame(app);
    EXPECT_FALSE(ui.showsText(std::string(scanOutOfMemoryText)));
    ASSERT_TRUE(waitForScanEnd(app.scan)) << "the scan of one file did not end";
    ui.frame(app);
    EXPECT_EQ(app.scan.statusText(), scanCompleteText);
    EXPECT_FALSE(ui.showsText(std::string(scanOutOfMemoryText)));
    EXPECT_TRUE(ui.showsText("CATEGORY BREAKDOWN"));
}

// The list of volumes is read when it opens, and choosing one scans it.
TEST(OverviewTabTest, ChoosingAVolumeFromTheListScansIt) {
    FixtureTree first;
    FixtureTree second;
    second.file("disk.img", 4096);
    UiDriver ui;
    AppState app;
    setDrive(app, 100, 50, 50);
    int reads = 0;
    // Stands in for the platform's list and counts how often it is asked. The paths are the two
    // fixture folders, so no real volume is scanned.
    app.listVolumes = [&] {
        ++reads;
        return std::vector<MountedVolume>{{first.path(), "first  (ext4, /dev/sda1)"},
                                          {second.path(), "second  (vfat, /dev/sdb1)"}};
    };
    ui.frames(app, 2);
    EXPECT_EQ(reads, 0) << "nothing is read before the list opens";
    ui.clickItem(app, "Scan a Volume\xE2\x80\xA6");
    ui.frame(app);
    // Several frames have been drawn since the click, yet the list was read once, on opening, not
    // once a frame.
    EXPECT_EQ(reads, 1);
    ui.clickItem(app, "second  (vfat, /dev/sdb1)");
    EXPECT_EQ(app.scanRoot, second.path());
    ASSERT_TRUE(waitForScanEnd(app.scan));
    // Just the second folder holds a file, so the 4096 bytes show that the chosen volume was
    // scanned and not the first in the list.
    EXPECT_EQ(app.scan.results()->root->totalSize, 4096u);
}

// The chooser's answer arrives on another thread: a folder is scanned, a
// cancel changes nothing, and a chooser that could not be shown is said.
TEST(OverviewTabTest, TheFolderChoosersAnswerIsScannedOrSaid) {
    FixtureTree chosen;
    chosen.file("photo.jpg", 8192);
    struct Case {
        const char* what;
        FolderChoice answer;
    };
    for (const Case& c : {Case{"a folder", {chosen.path(), false}}, Case{"cancelled", {std::nullopt, false}},
                          Case{"no chooser", {std::nullopt, true}}}) {
        UiDriver ui;
        AppState app;
        setDrive(app, 100, 50, 50);
        // Keeps the callback the tab hands over, so that the test can play the chooser and answer
        // when it likes.
        FolderChosen pending;
        int shown = 0;
        app.showFolderChooser = [&](const FolderChosen& chosenCallback) {
            ++shown;
            pending = chosenCallback;
        };
        ui.frame(app);
        ui.clickItem(app, "Choose Folder\xE2\x80\xA6");
        // An empty callback would mean that the click never asked for the chooser.
        ASSERT_TRUE(pending) << c.what;
        ui.clickItem(app, "Choose Folder\xE2\x80\xA6");
        EXPECT_EQ(shown, 1) << c.what << ": no second chooser while one is open";
        // The answer is given on a thread of its own, as a real chooser may do, and join makes
        // sure that it has arrived before the next frame looks for it.
        std::thread([&] { pending(c.answer); }).join();
        ui.frames(app, 2);
        EXPECT_EQ(app.scanRoot, c.answer.folder ? chosen.path() : systemDrivePath()) << c.what;
        // The scan of one small file may be over by now, so either a running scan or its tree
        // counts as started. After a cancel or a failure there must be neither.
        EXPECT_EQ(app.scan.scanning || app.scan.results()->root != nullptr, c.answer.folder.has_value())
            << c.what;
        EXPECT_EQ(ui.showsText(folderChooserUnavailableText()), c.answer.unavailable) << c.what;
        // Lets a started scan end before this round's AppState goes and the next round begins.
        waitForScanEnd(app.scan);
    }
}

// A folder's share of its volume is not known while it is scanned: the bar
// moves and says what was counted, instead of a percentage of the volume.
TEST(OverviewTabTest, AScanOfAFolderShowsWhatWasCountedNotAShareOfTheVolume) {
    FixtureTree tree;
    UiDriver ui;
    AppState app;
    setDrive(app, 1000, 512, 51.2f);
    // A scan root other than the system drive is what switches the view from a percentage to the
    // amount counted. The folder itself is not read, since the flag below is set without a worker.
    app.scanRoot = tree.path();
    app.scan.scanning = true;
    app.scan.setScannedCounts(1234, 3 * gib);
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("Scanned: 1234 files\n3.00 GB counted\n")) << ui.text();
    EXPECT_FALSE(ui.showsText("0.6%")) << "3 GB of 512 GB used";
    app.scan.scanning = false;
}

} // namespace

namespace {

// The tree-node item of the folder named `name` in the Folders tab's last frame.
const DrawnItem* treeRow(const UiDriver& ui, const std::string& name) {
    // The label alone is not enough, as an item elsewhere may have the same one; the item must
    // also lie in the tree's child window. The pointer leads into the driver's list, so look the
    // row up again after drawing another frame.
    for (const DrawnItem& item : ui.items()) {
        if (item.label == name && item.window.find("/##tree_") != std::string::npos) {
            return &item;
        }
    }
    return nullptr;
}

// A point in the band along the top of the folder's tile, where its label
// is: on the folder itself, not on a tile inside it.
ImVec2 onHeader(const AppState& app, const FolderNode& node) {
    // Tiles that stand for gathered small folders or for a folder's own files name the folder they
    // lie in as well. They are passed over, so the match is the folder's own tile.
    for (const MapTile& tile : app.views.map.tiles()) {
        if (tile.folder == &node && tile.smallFolders == 0 && tile.files == 0) {
            EXPECT_GT(tile.header.height, 0) << node.name << " has a header band";
            return ImVec2(tile.header.x + tile.header.width * 0.5f,
                          tile.header.y + tile.header.height * 0.5f);
        }
    }
    // ASSERT macros return without a value and cannot be used in a function that returns a point.
    // The failure is recorded instead, and the point returned lies outside the window, where a
    // click meets no tile.
    ADD_FAILURE() << node.name << " has no tile";
    return ImVec2(-1, -1);
}

// Joins the names from the scanned root down to the zoomed folder, each followed by a slash. The
// root's name is its whole path, so "/usr" and "share" give "/usr/share/".
std::string zoomPath(const AppState& app) {
    std::string path;
    for (const std::string& name : app.views.zoomedNames()) {
        path += name + "/";
    }
    return path;
}

} // namespace

// A click on a tile shows that folder on the whole map, the line above it
// names the way there, and a part of that line, Backspace or the Folders
// tab each take it elsewhere.
TEST(OverviewTabTest, AClickZoomsIntoAFolderAndTheBreadcrumbBackspaceAndFoldersTabGoBack) {
    UiDriver ui;
    AppState app;
    setDrive(app, 100, 50, 50);
    auto doc = makeFolder("/usr/share/doc", 300, {}, CategoryId::Document, 3);
    auto share = makeFolder("/usr/share", 100, {doc, makeFolder("/usr/share/man", 200)});
    auto lib = makeFolder("/usr/lib", 900, {}, CategoryId::Application);
    // `share` totals 600 bytes and the root 1500.
    publish(app, makeFolder("/usr", 0, {share, lib}));
    ui.moveMouse(ImVec2(5, 795));
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("FOLDER MAP [ Strips ] [ Squares ]\n/usr")) << ui.text();
    const MapRectangle before = app.views.map.rectangleOf(*doc);

    // The click goes to the header band because one further down could hit a tile inside `share`
    // and zoom to that instead.
    ui.click(app, onHeader(app, *share));
    EXPECT_EQ(zoomPath(app), "/usr/share/");
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("/usr  >  share\n")) << ui.text();
    const MapRectangle zoomed = app.views.map.rectangleOf(*doc);
    // The 300 bytes of `doc` are a fifth of the root's 1500 and half of the 600 in `share`, so its
    // area grows about 2.5 times; headers and margins make the exact factor differ.
    EXPECT_GT(zoomed.width * zoomed.height, 2 * before.width * before.height) << "doc drawn larger";
    EXPECT_EQ(app.views.map.rectangleOf(*lib), MapRectangle{}) << "lib is outside the zoomed folder";
    // The tabs share one selection, held as a weak pointer, so it is locked to compare it.
    EXPECT_EQ(app.views.selectedFolder.lock(), share) << "the Folders tab selects it";

    ui.click(app, inside(app, *doc));
    EXPECT_EQ(zoomPath(app), "/usr/share/doc/");
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("/usr  >  share  >  doc\n")) << ui.text();
    ui.moveMouse(ImVec2(900, 400));
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("3 files in doc\n300 B")) << "its own files fill the map: " << ui.text();

    // The parts of the line share this label, and the driver takes the first it finds.
    ui.clickItem(app, "##crumb"); // the first part: the root
    EXPECT_EQ(zoomPath(app), "/usr/");
    // From the root, one click goes straight to the deepest folder under the mouse, two levels
    // down, which gives Backspace two steps to take back.
    ui.click(app, inside(app, *doc));
    ASSERT_EQ(zoomPath(app), "/usr/share/doc/");
    ui.pressKeys(app, ImGuiKey_Backspace);
    EXPECT_EQ(zoomPath(app), "/usr/share/");
    ui.pressKeys(app, ImGuiKey_Backspace);
    EXPECT_EQ(zoomPath(app), "/usr/");
    ui.pressKeys(app, ImGuiKey_Backspace);
    EXPECT_EQ(zoomPath(app), "/usr/") << "nothing above the scanned root";

    app.activeTab = Tab::Folders;
    ui.frame(app);
    ASSERT_NE(treeRow(ui, "lib"), nullptr);
    // A frame of the Folders tab has to come first, or there is no row to click.
    ui.click(app, treeRow(ui, "lib")->center());
    EXPECT_EQ(zoomPath(app), "/usr/lib/") << "selecting a folder in the Folders tab zooms the map to it";
    app.activeTab = Tab::Overview;
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("/usr  >  lib")) << ui.text();
}

// The hand-off is checked with a stand-in file manager in
// tests/linux/hand_off_ui_test.cpp; here, that the second click of a
// double-click, which lands on the zoomed map, neither zooms further nor
// loses the folder of the first.
TEST(OverviewTabTest, TheSecondClickOfADoubleClickKeepsTheFolderOfTheFirst) {
    UiDriver ui;
    AppState app;
    setDrive(app, 100, 50, 50);
    auto inner = makeFolder("/data/outer/inner", 500);
    auto outer = makeFolder("/data/outer", 0, {inner, makeFolder("/data/outer/rest", 500)});
    publish(app, makeFolder("/data", 0, {outer, makeFolder("/data/other", 1000)}));
    ui.frame(app);
    const ImVec2 point = onHeader(app, *outer);
    // Pressed and released by hand, with the pointer kept on one spot, so that the second press
    // can count as a double-click.
    ui.moveMouse(point);
    ui.frame(app);
    ui.pressMouse();
    ui.frame(app);
    ui.releaseMouse();
    ui.frame(app);
    ASSERT_EQ(zoomPath(app), "/data/outer/");
    EXPECT_EQ(app.mapClickFolder, outer->path());
    // Makes sure that the test means something: after the zoom the same point lies on another
    // tile, which a plain second click would have acted on.
    ASSERT_NE(app.views.map.tileAt(point.x, point.y), nullptr);
    EXPECT_NE(app.views.map.tileAt(point.x, point.y)->folder, outer.get()) << "another tile is there now";
    ui.pressMouse();
    ui.frame(app);
    ui.releaseMouse();
    ui.frame(app);
    EXPECT_EQ(zoomPath(app), "/data/outer/") << "the second click does not zoom";
    // Still the folder of the first click, although the second landed on another tile.
    EXPECT_EQ(app.mapClickFolder, outer->path());
}

TEST(OverviewTabTest, TheSwitchInTheMapsHeaderLaysItOutInSquares) {
    UiDriver ui;
    AppState app;
    setDrive(app, 100, 50, 50);
    std::vector<std::shared_ptr<FolderNode>> packages;
    for (int i = 0; i < 60; ++i) {
        packages.push_back(makeFolder("/nm/pkg" + std::to_string(i), 1000, {}, CategoryId::Document));
    }
    auto root = makeFolder("/nm", 0, packages);
    publish(app, root);
    ui.frame(app);
    EXPECT_EQ(app.mapLayout, MapLayout::Strips);
    const MapRectangle strip = app.views.map.rectangleOf(*packages[0]);
    // Strips run the full height of the map, so 60 equal folders get about 12 pixels of width each
    // and are more than 20 times as high as wide. The longer side is divided by the shorter, so
    // the direction does not matter.
    EXPECT_GT(std::max(strip.width, strip.height) / std::min(strip.width, strip.height), 20);
    ui.clickItem(app, "Squares");
    EXPECT_EQ(app.mapLayout, MapLayout::Squares);
    // The switch changes the setting; this frame makes sure that the rectangles read next are laid
    // out by it.
    ui.frame(app);
    const MapRectangle square = app.views.map.rectangleOf(*packages[0]);
    EXPECT_LT(std::max(square.width, square.height) / std::min(square.width, square.height), 2);
    ui.clickItem(app, "Strips");
    EXPECT_EQ(app.mapLayout, MapLayout::Strips);
}

// The tile under the mouse and every folder it lies in are framed, so
// where it is in the tree can be seen.
TEST(OverviewTabTest, TheTileUnderTheMouseAndEachFolderItLiesInAreFramed) {
    UiDriver ui;
    AppState app;
    setDrive(app, 100, 50, 50);
    auto inner = makeFolder("/d/outer/inner", 600, {}, CategoryId::Media);
    auto outer = makeFolder("/d/outer", 0, {inner, makeFolder("/d/outer/rest", 400)});
    auto other = makeFolder("/d/other", 1000);
    publish(app, makeFolder("/d", 0, {outer, other}));
    ui.frame(app);
    const MapRectangle o = app.views.map.rectangleOf(*outer);
    const MapRectangle i = app.views.map.rectangleOf(*inner);
    const MapRectangle x = app.views.map.rectangleOf(*other);
    // Reads the topmost pixel row at the middle of the rectangle, where a frame would be drawn.
    const auto edge = [&ui](const MapRectangle& r) {
        return ui.colorAt(ImVec2(r.x + r.width * 0.5f, r.y + 0.5f));
    };
    // Taken before the mouse moves in, to compare with the same pixels afterwards.
    const UiDriver::Color plainOuter = edge(o), plainInner = edge(i), plainOther = edge(x);
    ui.moveMouse(inside(app, *inner));
    ui.frame(app);
    EXPECT_EQ(edge(i), (UiDriver::Color{255, 255, 255})) << "the hovered tile: white";
    EXPECT_NE(plainInner, edge(i));
    EXPECT_NE(edge(o), plainOuter) << "the folder it lies in: framed";
    // The enclosing folder's frame has a colour of its own, so it can be told from the white one
    // around the tile under the mouse.
    EXPECT_EQ(edge(o), (UiDriver::Color{255, 225, 120})) << "the folder it lies in: framed";
    EXPECT_EQ(edge(x), plainOther) << "another folder: not framed";
}
