/*
 * Exercises the folder tree tab and its details pane by running interface frames against trees
 * built in memory. A test publishes a tree into the app state, runs a frame, looks up a row by the
 * name it shows, clicks or hovers it, and then checks the logged text, the positions of the drawn
 * items or the painted pixels. Items belong to the last frame, so a row is looked up again after a
 * click or a frame. Text capture is on when wording or tooltips are checked, and off where
 * clipping or the number of drawn rows matters. Selection is read back from the app state as a
 * weak pointer to a node of the published tree.
 */
#include "app/app_state.h"
#include "common/text_shortening.h"
#include "platform/directory_walk.h"
#include "platform/wording.h"
#include "tree_builder.h"
#include "ui_driver.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using Node = std::shared_ptr<FolderNode>;

// Takes the root by value and moves it on, so a tree built in the call leaves no reference behind
// in the test. A later call replaces the earlier tree, which the rescan test relies on; a null
// root stands for having no tree.
void publish(AppState& app, Node root, std::uint64_t unreadableFolders = 0) {
    app.scan.publish(emptyCategoryRows(), {}, std::move(root), unreadableFolders);
}

// Within one strip of a row these colours tell the mark, the name and the size apart: passing one
// to glyphBounds limits the result to glyphs painted in it. The notes on unreadable folders use
// the hint colour as well.
constexpr UiDriver::Color hint{128, 128, 128};
constexpr UiDriver::Color white{255, 255, 255};    // names
constexpr UiDriver::Color treeSize{153, 204, 153}; // sizes in the tree
// The left edge, x = 600, is also the right end of the tree pane, which the tests that measure
// rows use as paneRight.
const ImRect detailsPane(600, 58, 1200, 800);

// The tree-node item of the folder named `name` in the last frame.
const DrawnItem* row(const UiDriver& ui, const std::string& name) {
    // The label is compared with the name as shown, so a control character must be given as a
    // question mark, and a name cut short is not found by its full text. The window check keeps
    // out items with the same label elsewhere. The first match wins, so names among the open
    // folders of a test should differ.
    for (const DrawnItem& item : ui.items()) {
        if (item.label == name && item.window.find("/##tree_") != std::string::npos) {
            return &item;
        }
    }
    // Null means that the row was not submitted in the last frame: its parent is closed, it is
    // scrolled out of view, or there is no such name.
    return nullptr;
}

// Where the arrow of a tree row is drawn.
ImVec2 arrowOf(const DrawnItem& item) {
    // The offset counts from the row's own left edge, so it holds at every depth. Clicking here
    // opens or closes a folder and selects it, while a click further right, on the name, selects
    // without opening.
    return ImVec2(item.min.x + 14, item.center().y);
}

// The text the details pane showed, cut from the frame's text.
std::string details(const UiDriver& ui) {
    // Runs from the heading to the end of the frame's text. Without the heading the result is
    // empty, which is how the file test shows that no folder's details are drawn beside a file's.
    const auto start = ui.text().find("FOLDER DETAILS");
    return start == std::string::npos ? "" : ui.text().substr(start);
}

class FoldersTabTest : public ::testing::Test {
  protected:
    // Set before the first frame, so that the first frame already draws the folder tree tab. Each
    // test has a fresh driver and state, hence no open folders or selection from another test.
    void SetUp() override { app.activeTab = Tab::Folders; }
    UiDriver ui;
    AppState app;
};

TEST_F(FoldersTabTest, WithoutATreeOnlyTheHintShows) {
    struct Case {
        const char* what;
        bool scanning;
        std::string hint;
    };
    for (const Case& c : {Case{"never scanned", false, "Start a scan from the Overview tab first."},
                          Case{"scanning", true, "Scanning\xE2\x80\xA6"}}) {
        publish(app, nullptr);
        // The flag alone switches the hint; no scan runs behind it, and it is lowered again once
        // both cases are done.
        app.scan.scanning = c.scanning;
        ui.frame(app);
        EXPECT_TRUE(ui.showsText(c.hint)) << c.what << ": " << ui.text();
        EXPECT_FALSE(ui.showsText("FOLDER TREE")) << c.what;
        EXPECT_FALSE(ui.showsText("Select a folder")) << c.what;
    }
    app.scan.scanning = false;
}

TEST_F(FoldersTabTest, ATreeOfNoBytesSaysSoAboveItsFoldersAndEmptyFiles) {
    // The last argument of makeFolder is the folder's own file count, 0 here and 1 when left out.
    // The folder and the file both have 0 B, so the expected text also fixes that a folder
    // precedes a file of equal size.
    publish(app,
            makeFolderWithFiles("/", {{"empty.txt", 0}}, {makeFolder("/a", 0, {}, CategoryId::Other, 0)}));
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("Nothing here takes space\n")) << ui.text();
    EXPECT_TRUE(ui.showsText("FOLDER TREE [ Size ] [ On disk ]\n> / 0 B\n    > a 0 B\n    > empty.txt 0 B\n"))
        << ui.text();
    EXPECT_FALSE(ui.showsText("Start a scan"));
}

TEST_F(FoldersTabTest, TheRootIsTheFirstRowOpenOnItsFoldersLargestFirstWithTheirSizes) {
    // Published as small, big, middle to show that the tree sorts by itself. Totals include
    // subfolders: middle has 2048 + 10 = 2058 bytes, shown as 2 KB, and the root has 3148810
    // bytes, shown as 3.0 MB.
    publish(app, makeFolder("/", 0,
                            {makeFolder("/small", 1024), makeFolder("/big", 3 * 1048576),
                             makeFolder("/middle", 2048, {makeFolder("/middle/x", 10)})}));
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("FOLDER TREE [ Size ] [ On disk ]\n> / 3.0 MB\n    > big 3.0 MB\n    > middle 2 "
                             "KB\n    > small 1 KB\n"))
        << ui.text();
    ASSERT_NE(row(ui, "/"), nullptr);
    EXPECT_LT(row(ui, "/")->min.x, row(ui, "big")->min.x) << "the root's folders are one indent deeper";
    EXPECT_EQ(row(ui, "x"), nullptr) << "closed folders hide their subfolders";
    EXPECT_TRUE(ui.showsText("Select a folder from the tree to see details."));
}

TEST_F(FoldersTabTest, FilesStandBesideSubfoldersLargestFirstAndTheRootCloses) {
    auto sub = makeFolderWithFiles("/sub", {{"inner.txt", 2048}});
    // The folder sub totals 2048 bytes from its one file, exactly the size of same.bin, so the two
    // form a tie that the folder must win.
    publish(app, makeFolderWithFiles("/", {{"small.txt", 5}, {"big.iso", 3 * 1048576}, {"same.bin", 2048}},
                                     {sub}));
    ui.frame(app);
    EXPECT_TRUE(ui.showsText(
        "> / 3.0 MB\n    > big.iso 3.0 MB\n    > sub 2 KB\n    > same.bin 2 KB\n    > small.txt 5 B\n"))
        << "a folder before a file of its size: " << ui.text();
    ASSERT_NE(row(ui, "big.iso"), nullptr);
    EXPECT_EQ(row(ui, "big.iso")->min.x, row(ui, "sub")->min.x) << "files and subfolders at one depth";
    EXPECT_EQ(row(ui, "inner.txt"), nullptr) << "closed folders hide their files";

    ui.click(app, arrowOf(*row(ui, "sub")));
    ASSERT_NE(row(ui, "inner.txt"), nullptr) << "a folder of files alone has an arrow and opens";
    EXPECT_GT(row(ui, "inner.txt")->min.x, row(ui, "sub")->min.x);
    // Where the size of a row starts: the glyphs in the right part of its row.
    const auto sizeStart = [&](const char* name) {
        // Starting 250 pixels in from the row's left edge skips the arrow and these short names,
        // leaving the size. The result is -1 if nothing is painted there, so the check that the
        // root's value is above 0 also proves that the rows equal to it have a painted size.
        const DrawnItem& drawn = *row(ui, name);
        const auto glyphs = ui.glyphBounds(ImRect(ImVec2(drawn.min.x + 250, drawn.min.y), drawn.max));
        return glyphs ? glyphs->Min.x : -1.0f;
    };
    EXPECT_GT(sizeStart("/"), 0);
    for (const char* name : {"big.iso", "sub", "inner.txt", "small.txt"}) {
        EXPECT_EQ(sizeStart(name), sizeStart("/"))
            << name << ": the sizes stand in one column at every depth";
    }

    // Closing the root takes its rows away but must not forget that sub was open: after reopening,
    // inner.txt is back without another click on sub.
    ui.click(app, arrowOf(*row(ui, "/")));
    EXPECT_EQ(row(ui, "big.iso"), nullptr) << "the root closed";
    EXPECT_EQ(row(ui, "sub"), nullptr);
    ui.click(app, arrowOf(*row(ui, "/")));
    EXPECT_NE(row(ui, "inner.txt"), nullptr) << "open again as it was";
}

TEST_F(FoldersTabTest, AFileShowsItsPathSizeAndCategoryWhenSelectedAndAloneIsHighlighted) {
    auto media =
        makeFolderWithFiles("/media", {{"film.mkv", 700 * 1048576, CategoryId::Media}, {"notes.txt", 10}});
    // The test files are given a name, a size and a category but no size on disk, which is why the
    // details are expected to say 0 B there.
    publish(app, makeFolder("/", 0, {media}));
    ui.frame(app);
    // The folder has to be opened first, since the rows of a closed folder are not submitted and
    // could not be clicked.
    ui.click(app, arrowOf(*row(ui, "media")));
    ui.click(app, row(ui, "film.mkv")->center() + ImVec2(40, 0));
    // A selected file records the folder that holds it as the selected folder, so the highlight
    // checks below must show that the folder's own row stays plain.
    EXPECT_EQ(app.views.selectedFolder.lock(), media);
    const std::string shown = ui.text().substr(ui.text().find("FILE DETAILS"));
    std::string path = "/media";
    appendPathComponent(path, "film.mkv"); // as the system writes paths
    EXPECT_NE(shown.find("Path:        " + path + "\nSize:        700.0 MB\nOn disk:     0 B\nCategory:    " +
                         std::string(categoryLabel(CategoryId::Media)) + "\n"),
              std::string::npos)
        << ui.text();
    EXPECT_EQ(details(ui), "") << "no folder's details beside";
    // Compares the row's colour 150 pixels from its right end with the same spot in the root's
    // row. The root is not selected in this test, so a difference means a highlight.
    const auto highlighted = [&](const char* name) {
        return ui.colorAt(ImVec2(row(ui, name)->max.x - 150, row(ui, name)->center().y)) !=
               ui.colorAt(ImVec2(row(ui, "/")->max.x - 150, row(ui, "/")->center().y));
    };
    EXPECT_TRUE(highlighted("film.mkv"));
    EXPECT_FALSE(highlighted("media")) << "the folder holding the file is not selected itself";
    EXPECT_FALSE(highlighted("notes.txt"));

    // Selecting the folder must replace the file selection, though the selected folder node stays
    // the same one.
    ui.click(app, row(ui, "media")->center() + ImVec2(40, 0));
    EXPECT_NE(details(ui).find("Path:        /media\n"), std::string::npos) << ui.text();
    EXPECT_FALSE(ui.showsText("FILE DETAILS"));
    EXPECT_FALSE(highlighted("film.mkv"));
}

TEST_F(FoldersTabTest, AFolderOfManyFilesDrawsTheLargestInViewAndScrollsToTheSmallest) {
    // File f0 has 1 byte and f19999 has 20000, so sorting by size reverses the order in which they
    // are added: f19999 comes first and f0 last.
    std::vector<TestFile> files;
    for (int i = 0; i < 20000; ++i) {
        files.push_back({std::string("f").append(std::to_string(i)), static_cast<std::uint64_t>(i + 1)});
    }
    publish(app, makeFolderWithFiles("/flat", files));
    ui.setTextCapture(false); // a logged frame draws every row
    ui.frame(app);
    ASSERT_NE(row(ui, "f19999"), nullptr) << "the largest first";
    EXPECT_EQ(row(ui, "f0"), nullptr) << "out of view";
    int drawn = 0;
    for (const DrawnItem& item : ui.items()) {
        // The comparison adds 1 for a matching row and 0 otherwise. The window check limits the
        // count to the tree.
        drawn += item.window.find("/##tree_") != std::string::npos && item.label.starts_with("f");
    }
    EXPECT_LT(drawn, 100) << "only the rows in view are drawn";
    for (ImGuiWindow* window : GImGui->Windows) {
        if (std::string(window->Name).find("/##tree_") != std::string::npos) {
            ImGui::SetScrollY(window, 1e9f); // held to the end of the content
        }
    }
    // A scroll target is applied when the window next begins, so frames must run before the rows
    // at the end can be looked up.
    ui.frames(app, 2);
    EXPECT_NE(row(ui, "f0"), nullptr) << "the smallest last";
    EXPECT_EQ(row(ui, "f19999"), nullptr);
}

TEST_F(FoldersTabTest, DetailsListTheTwentyLargestOfThirtyFiveSubfolders) {
    std::vector<Node> subfolders;
    for (int i = 1; i <= 35; ++i) {
        subfolders.push_back(makeFolder(std::string("/big/sub") + std::to_string(i), 1024 * i));
    }
    // Moves the first 17 to the back, giving sub18 to sub35 and then sub1 to sub17. An
    // implementation that took the first twenty as they come would list the wrong ones.
    std::rotate(subfolders.begin(), subfolders.begin() + 17,
                subfolders.end()); // walk order is not size order
    auto big = makeFolder("/big", 0, subfolders);
    publish(app, makeFolder("/", 0, {big, makeFolder("/other", 5)}));
    ui.frame(app);
    ui.click(app, row(ui, "big")->center() + ImVec2(40, 0));
    EXPECT_EQ(app.views.selectedFolder.lock(), big);
    const std::string shown = details(ui);
    // The sizes are 1 to 35 KB, and 35 * 36 / 2 = 630. The 36 files are one in each of the 35
    // subfolders plus the one that makeFolder counts for big itself, even with 0 bytes of its own.
    EXPECT_NE(shown.find("Path:        /big\nSize:        630 KB\nOn disk:     630 KB\nFiles:       "
                         "36\nSubfolders:  35\n"),
              std::string::npos)
        << shown;
    std::string rows;
    // Rows 35 down to 16 are twenty. The button text is matched directly after them, so a
    // twenty-first row would break the match.
    for (int i = 35; i >= 16; --i) {
        rows += std::string("sub") + std::to_string(i) + " " + std::to_string(i) + " KB\n";
    }
    EXPECT_NE(shown.find("LARGEST SUBFOLDERS\n" + rows + "[ " + openInFileManagerText() + " ]"),
              std::string::npos)
        << shown;
    EXPECT_EQ(row(ui, "sub35"), nullptr) << "selecting by the name does not open the folder";
}

TEST_F(FoldersTabTest, AFolderWithoutSubfoldersShowsNoRowsAndHasNoArrow) {
    auto leaf = makeFolder("/leaf", 100);
    auto parent = makeFolder("/parent", 50, {makeFolder("/parent/kid", 10)});
    publish(app, makeFolder("/", 0, {leaf, parent}));
    ui.frame(app);
    // One sample serves both rows: the arrow's spot in leaf must equal it and the one in parent
    // must differ. It is taken before the click, because selecting a row changes its background.
    const UiDriver::Color background =
        ui.colorAt(ImVec2(row(ui, "leaf")->min.x + 40, row(ui, "leaf")->center().y));
    EXPECT_EQ(ui.colorAt(arrowOf(*row(ui, "leaf"))), background) << "no arrow";
    EXPECT_NE(ui.colorAt(arrowOf(*row(ui, "parent"))), background) << "an arrow";

    ui.click(app, row(ui, "leaf")->center());
    // The button follows the heading at once, which proves that no subfolder row lies between
    // them.
    EXPECT_NE(details(ui).find("Subfolders:  0\n--------------------------------\n\nLARGEST SUBFOLDERS\n[ " +
                               std::string(openInFileManagerText()) + " ]"),
              std::string::npos)
        << details(ui);
}

TEST_F(FoldersTabTest, ClickingTheArrowOpensAndSelectsInTheSameClick) {
    // The totals are kid 10 + 1 = 11, big kid 20 and parent 50 + 11 + 20 = 81. The parent's own 50
    // bytes count towards its size but get no row, since makeFolder names no files.
    auto kid = makeFolder("/parent/kid", 10, {makeFolder("/parent/kid/deeper", 1)});
    auto parent = makeFolder("/parent", 50, {kid, makeFolder("/parent/big kid", 20)});
    publish(app, makeFolder("/", 0, {parent, makeFolder("/other", 1)}));
    ui.frame(app);
    ui.click(app, arrowOf(*row(ui, "parent")));
    EXPECT_EQ(app.views.selectedFolder.lock(), parent);
    ASSERT_NE(row(ui, "kid"), nullptr) << "open in the frame of the click";
    EXPECT_TRUE(
        ui.showsText("    > parent 81 B\n        > big kid 20 B\n        > kid 11 B\n    > other 1 B\n"))
        << ui.text();
    EXPECT_GT(row(ui, "kid")->min.x, row(ui, "parent")->min.x) << "one indent deeper";
    EXPECT_EQ(row(ui, "deeper"), nullptr);

    ui.click(app, arrowOf(*row(ui, "parent")));
    EXPECT_EQ(row(ui, "kid"), nullptr) << "closed again";
}

TEST_F(FoldersTabTest, SelectionSurvivesASwitchToAnotherTab) {
    auto kept = makeFolder("/kept", 100);
    publish(app, makeFolder("/", 0, {kept}));
    ui.frame(app);
    ui.click(app, row(ui, "kept")->center());
    // The selection lives in the app state rather than in the drawn pane, so a tab that is not
    // drawn for a while loses nothing.
    ui.clickItem(app, "Overview");
    EXPECT_FALSE(ui.showsText("FOLDER DETAILS"));
    ui.clickItem(app, "Folders");
    EXPECT_NE(details(ui).find("Path:        /kept"), std::string::npos);
}

// The selection never holds on to a released tree: it is found again by
// name in the next tree, and ends with a tree that has no such folder.
TEST_F(FoldersTabTest, ARescanDropsTheSelectedNodeWithItsTreeAndFindsTheFolderAgainByName) {
    // The tree is built inside the call and no node is kept in a variable. A shared pointer held
    // here would keep the old folder alive and the expiry check below would fail.
    publish(app, makeFolder("/", 0, {makeFolder("/old", 100, {makeFolder("/old/inner", 5)})}));
    ui.frame(app);
    ui.click(app, row(ui, "old")->center());
    // Shows that a node was really selected; a pointer that was never set would count as expired
    // too and make the later check meaningless.
    ASSERT_FALSE(app.views.selectedFolder.expired());
    app.scan.resetResults(); // what a new scan does first; the old tree goes in the background
    // The release happens in the background, so without this wait the weak pointer might still be
    // alive when it is checked.
    app.scan.waitForReleases();
    EXPECT_TRUE(app.views.selectedFolder.expired());
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("Start a scan from the Overview tab first."));
    // The new node has the same name but is another object. Its details must return with no click;
    // the tree after it lacks the name, and there the selection must end.
    publish(app, makeFolder("/", 0, {makeFolder("/old", 100)}));
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("FOLDER DETAILS"));
    EXPECT_TRUE(ui.showsText("Path:        /old"));
    publish(app, makeFolder("/", 0, {makeFolder("/new", 100)}));
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("Select a folder from the tree to see details."));
    EXPECT_FALSE(ui.showsText("FOLDER DETAILS"));
}

TEST_F(FoldersTabTest, BarsAreSharesOfTheSelectedFolderAndEmptyWhenItHoldsNoBytes) {
    // The channels come from 0.15 * 255 = 38.25 and 0.18 * 255 = 45.9, which become 38 and 46.
    const UiDriver::Color frame{38, 38,
                                46}; // the theme's frame background (0.15, 0.15, 0.18) under an empty bar
    struct Case {
        std::uint64_t bytes;
        bool filled;
    };
    for (const Case c : {Case{100, true}, Case{0, false}}) {
        // These hide the fixture's members of the same names, so the second case starts without
        // the first one's selection.
        UiDriver ui;
        AppState app;
        app.activeTab = Tab::Folders;
        // With 100 bytes, a holds all of its parent and its bar is full. With 0 bytes the parent's
        // total is 0 as well, so the share has no valid divisor and the bar must be drawn empty.
        auto folder =
            makeFolder("/folder", 0, {makeFolder("/folder/a", c.bytes), makeFolder("/folder/b", 0)});
        publish(app, makeFolder("/", 1, {folder}));
        ui.frame(app);
        ui.click(app, row(ui, "folder")->center());
        // The first bar lies under the first subfolder's name; sample its left end.
        const auto text = ui.glyphBounds(ImRect(610, 58, 1192, 800));
        ASSERT_TRUE(text.has_value());
        int filledRows = 0, emptyRows = 0;
        // Walks one pixel column near the left end of the bars, where even a partly filled bar
        // would be coloured. High blue with low red counts as filling, which leaves out white
        // text; an exact match with the frame colour counts as empty.
        for (float y = 58; y < 800; ++y) {
            const UiDriver::Color pixel = ui.colorAt(ImVec2(630, y));
            filledRows += pixel.b > 150 && pixel.r < 100;
            emptyRows += pixel == frame;
        }
        EXPECT_EQ(filledRows > 0, c.filled) << c.bytes;
        EXPECT_GT(emptyRows, 0) << "the second subfolder's bar is always empty";
    }
}

TEST_F(FoldersTabTest, NamesWithHashesAreShownWholeAndEachFolderOpensAlone) {
    // In an ImGui label, text after ## is not displayed, and ### makes the id depend on what
    // follows it alone. Used directly as labels, the first two names would be cut or blank, and
    // x###same and y###same would share one id and one open state.
    auto pair = makeFolder("/a##b", 400, {makeFolder("/a##b/in-pair", 1)});
    auto hidden = makeFolder("/##hidden", 300, {makeFolder("/##hidden/in-hidden", 1)});
    auto x = makeFolder("/x###same", 200, {makeFolder("/x###same/in-x", 1)});
    auto y = makeFolder("/y###same", 100, {makeFolder("/y###same/in-y", 1)});
    publish(app, makeFolder("/", 0, {y, x, hidden, pair}));
    ui.frame(app);
    EXPECT_TRUE(
        ui.showsText("    > a##b 401 B\n    > ##hidden 301 B\n    > x###same 201 B\n    > y###same 101 B\n"))
        << ui.text();
    std::set<ImGuiID> ids;
    for (const char* name : {"a##b", "##hidden", "x###same", "y###same"}) {
        const DrawnItem* drawn = row(ui, name);
        ASSERT_NE(drawn, nullptr) << name;
        ids.insert(drawn->id);
        // What is painted, not only what is logged: the glyphs of the whole name.
        const auto glyphs = ui.glyphBounds(ImRect(drawn->min, ImVec2(drawn->min.x + 200, drawn->max.y)));
        ASSERT_TRUE(glyphs.has_value()) << name;
        // CalcTextSize measures the full string here, hashes included, because hiding text after
        // ## is off by default. A name painted only up to its hashes would be too narrow.
        EXPECT_NEAR(glyphs->GetWidth(), ImGui::CalcTextSize(name).x, 2.0f) << name;
    }
    EXPECT_EQ(ids.size(), 4u) << "an id of its own for every folder";

    ui.click(app, arrowOf(*row(ui, "x###same")));
    EXPECT_NE(row(ui, "in-x"), nullptr);
    EXPECT_EQ(row(ui, "in-y"), nullptr) << "names that end alike share no open state";
    ui.click(app, arrowOf(*row(ui, "y###same")));
    EXPECT_NE(row(ui, "in-y"), nullptr);
    // Closing x while y stays open completes the check: opening and closing one must both leave
    // the other as it is.
    ui.click(app, arrowOf(*row(ui, "x###same")));
    EXPECT_EQ(row(ui, "in-x"), nullptr);
    EXPECT_NE(row(ui, "in-y"), nullptr);

    ui.click(app, row(ui, "##hidden")->center() + ImVec2(40, 0));
    EXPECT_EQ(app.views.selectedFolder.lock(), hidden);
    EXPECT_NE(details(ui).find("Path:        /##hidden\n"), std::string::npos) << details(ui);
    EXPECT_NE(details(ui).find("LARGEST SUBFOLDERS\nin-hidden 1 B\n"), std::string::npos) << details(ui);
}

TEST_F(FoldersTabTest, NamesWithControlCharactersTakeOneLineInTheTreeAndTheDetails) {
    auto inner = makeFolder("/two\nlines/in\ttab", 10);
    auto two = makeFolder("/two\nlines", 100, {inner});
    publish(app, makeFolder("/", 0, {two, makeFolder("/other\x1b[2J", 1)}));
    ui.frame(app);
    // Newline, tab and escape each become one question mark, while the printable characters after
    // the escape stay. The total is 100 + 10 = 110 bytes.
    EXPECT_TRUE(ui.showsText("    > two?lines 110 B\n    > other?[2J 1 B\n")) << ui.text();
    const DrawnItem* shown = row(ui, "two?lines");
    ASSERT_NE(shown, nullptr);
    // A newline that reached the drawing would make this row taller than the other one, whose name
    // has no line break.
    EXPECT_FLOAT_EQ(shown->max.y - shown->min.y, row(ui, "other?[2J")->max.y - row(ui, "other?[2J")->min.y);

    ui.click(app, shown->center() + ImVec2(40, 0));
    // Only the shown text is altered; the selection still refers to the node with its real name.
    EXPECT_EQ(app.views.selectedFolder.lock(), two);
    EXPECT_NE(details(ui).find("Path:        /two?lines\nSize:        110 B\n"), std::string::npos)
        << details(ui);
    EXPECT_NE(details(ui).find("LARGEST SUBFOLDERS\nin?tab 10 B\n"), std::string::npos) << details(ui);
}

TEST_F(FoldersTabTest, ANameTooLongForItsRowEndsInAnEllipsisBeforeItsSizeAndShowsWholeWhenHovered) {
    // The final Z appears in the whole name alone, so finding the full text later cannot be
    // satisfied by the shortened row.
    const std::string longName = std::string(254, 'n') + "Z";
    auto folder = makeFolder("/" + longName, 5 * 1048576);
    publish(app, makeFolder("/", 0, {folder, makeFolder("/short", 1)}));
    ui.setTextCapture(false); // clipping as the real window clips
    ui.frame(app);
    const DrawnItem* shown = nullptr;
    // The shortened label is not known beforehand, so the row is found by its first letters
    // instead of by row().
    for (const DrawnItem& item : ui.items()) {
        if (item.window.find("/##tree_") != std::string::npos && item.label.starts_with("nnn")) {
            shown = &item;
        }
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->label.ends_with(std::string(std::string(ellipsis)))) << shown->label;
    const float paneRight = 600;
    const auto size = ui.glyphBounds(ImRect(shown->min.x, shown->min.y, paneRight, shown->max.y), treeSize);
    const auto name = ui.glyphBounds(ImRect(shown->min.x, shown->min.y, paneRight, shown->max.y), white);
    ASSERT_TRUE(size.has_value());
    ASSERT_TRUE(name.has_value());
    EXPECT_LT(name->Max.x, size->Min.x) << "the name ends before its size";
    // Bounds the gap from the other side: the name must end less than 30 pixels before the size,
    // so cutting far too much fails as well.
    EXPECT_GT(name->Max.x, size->Min.x - 30) << "and takes the room there is";
    EXPECT_FALSE(
        ui.glyphBounds(ImRect(size->Min.x, shown->min.y, paneRight, shown->max.y), white).has_value())
        << "nothing of the name under the size";

    // Tooltips are checked through the logged text, so capture has to be on again before the frame
    // that draws them. The mouse is moved first, because hovering is decided while that frame
    // runs.
    ui.setTextCapture(true);
    ui.moveMouse(ImVec2(name->GetCenter().x, shown->center().y));
    ui.frame(app);
    EXPECT_TRUE(ui.showsText(longName)) << "the whole name in a tooltip";
    ui.moveMouse(row(ui, "short")->center());
    ui.frame(app);
    EXPECT_FALSE(ui.showsText(longName)) << "a name shown whole has no tooltip";
}

TEST_F(FoldersTabTest, TheDetailsSayWhenAFolderCouldNotBeReadInFull) {
    auto closed = makeFolder("/closed", 0, {}, CategoryId::Other, 0); // nothing in it could be read
    closed->unreadable = true;
    auto open = makeFolder("/open", 100);
    publish(app, makeFolder("/", 0, {open, closed}), 1);
    ui.frame(app);
    ui.click(app, row(ui, "closed")->center());
    EXPECT_NE(
        details(ui).find("Subfolders:  0\n(unreadable) This folder could not be read: it counts 0 B.\n"),
        std::string::npos)
        << details(ui);
    // Together with the last check of this test, this ties the hint colour in the details to the
    // note: the readable folder's details must have no glyph in that colour.
    EXPECT_TRUE(ui.glyphBounds(detailsPane, hint).has_value()) << "in the hint colour";

    ui.click(app, row(ui, "open")->center());
    EXPECT_EQ(details(ui).find("could not be read"), std::string::npos) << details(ui);
    EXPECT_FALSE(ui.glyphBounds(detailsPane, hint).has_value());
}

// Folders of 0 B that are not empty ones, and one read in part.
struct MarkedFolder {
    // The name is also the label that row() looks for. The reason is kept without a final full
    // stop, because the tooltip check uses it as it is and the details add the stop.
    const char* name;
    Node folder;
    std::string mark;
    std::string why;
};

Node folderOfKind(const std::string& path, std::uint64_t bytes, FolderKind kind, bool unreadable) {
    // A folder of 0 bytes gets a file count of 0, others 1. The kind and the unreadable flag are
    // set afterwards, since makeFolder is not given them.
    auto folder = makeFolder(path, bytes, {}, CategoryId::Other, bytes > 0 ? 1 : 0);
    folder->kind = kind;
    folder->unreadable = unreadable;
    return folder;
}

std::vector<MarkedFolder> markedFolders() {
    // The last two have the same kind and flag and differ in size alone: an unreadable folder with
    // 0 bytes is marked unreadable, and one with 100 bytes as read in part. Each call builds new
    // nodes.
    return {
        {"to-folder", folderOfKind("/to-folder", 0, FolderKind::Link, false), folderLinkWords().mark,
         folderLinkWords().why},
        {"mounted", folderOfKind("/mounted", 0, FolderKind::OtherFileSystem, false),
         otherFileSystemWords().mark, otherFileSystemWords().why},
        {"locked", folderOfKind("/locked", 0, FolderKind::Folder, true), "(unreadable)",
         "This folder could not be read: it counts 0 B"},
        {"partial", folderOfKind("/partial", 100, FolderKind::Folder, true), "(read in part)",
         "Part of this folder could not be read; its size leaves that part out"},
    };
}

TEST_F(FoldersTabTest, EachFolderThatCountsLessThanItHoldsCarriesAMarkAfterItsNameThatSaysWhyWhenHovered) {
    const std::vector<MarkedFolder> cases = markedFolders();
    // The empty folder also shows 0 B but counts all it holds, so it is the control that must stay
    // without a mark or a tooltip.
    std::vector<Node> children{makeFolder("/empty", 0, {}, CategoryId::Other, 0)};
    for (const MarkedFolder& c : cases) {
        children.push_back(c.folder);
    }
    publish(app, makeFolder("/", 0, children));
    ui.frame(app);
    for (const MarkedFolder& c : cases) {
        const std::string size = c.folder->totalSize > 0 ? "100 B" : "0 B";
        EXPECT_TRUE(ui.showsText(
            std::string("> ").append(c.name).append(" ").append(c.mark).append(" ").append(size)))
            << ui.text();
    }
    EXPECT_TRUE(ui.showsText("> empty 0 B\n")) << "a plain empty folder has no mark: " << ui.text();

    ui.setTextCapture(false); // clipping as the real window clips
    ui.frame(app);
    const float paneRight = 600;
    for (const MarkedFolder& c : cases) {
        const DrawnItem* shown = row(ui, c.name);
        ASSERT_NE(shown, nullptr) << c.name;
        const ImRect line(shown->min.x, shown->min.y, paneRight, shown->max.y);
        const auto name = ui.glyphBounds(line, white);
        const auto mark = ui.glyphBounds(line, hint);
        const auto size = ui.glyphBounds(line, treeSize);
        ASSERT_TRUE(name && mark && size) << c.name;
        EXPECT_LT(name->Max.x, mark->Min.x) << c.name << ": the mark follows the name";
        EXPECT_LT(mark->Max.x, size->Min.x) << c.name << ": and ends before the size";
        // Clipping would make the painted mark narrower than its measured text, so a width within
        // 5 pixels shows that it is whole.
        EXPECT_NEAR(mark->GetWidth(), ImGui::CalcTextSize(c.mark.c_str()).x, 5.0f) << c.name << ": whole";
    }
    const DrawnItem* empty = row(ui, "empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(
        ui.glyphBounds(ImRect(empty->min.x, empty->min.y, paneRight, empty->max.y), hint).has_value())
        << "no mark on a plain empty folder";

    ui.setTextCapture(true);
    for (const MarkedFolder& c : cases) {
        // The row is looked up on each pass, because the frame run in the pass before has replaced
        // the drawn items.
        ui.moveMouse(row(ui, c.name)->center());
        ui.frame(app);
        EXPECT_TRUE(ui.showsText(c.why)) << c.name << ": " << ui.text();
    }
    ui.moveMouse(row(ui, "empty")->center());
    ui.frame(app);
    for (const MarkedFolder& c : cases) {
        EXPECT_FALSE(ui.showsText(c.why)) << "hovering the empty folder: " << ui.text();
    }
}

TEST_F(FoldersTabTest, TheDetailsOfAMarkedFolderSayWhyAndItsMarkedSubfoldersCarryTheirMarks) {
    const std::vector<MarkedFolder> cases = markedFolders();
    std::vector<Node> inside{makeFolder("/holder/empty", 0, {}, CategoryId::Other, 0)};
    for (const MarkedFolder& c : cases) {
        // Separate nodes with the same names and properties, under the holder's path. The holder
        // stays closed throughout, so row() finds the top-level folder of each name and not its
        // twin.
        inside.push_back(folderOfKind(std::string("/holder/") + c.name, c.folder->totalSize, c.folder->kind,
                                      c.folder->unreadable));
    }
    std::vector<Node> top{makeFolder("/holder", 0, inside)};
    for (const MarkedFolder& c : cases) {
        top.push_back(c.folder);
    }
    publish(app, makeFolder("/", 0, top));
    ui.frame(app);
    for (const MarkedFolder& c : cases) {
        ui.click(app, row(ui, c.name)->center());
        EXPECT_NE(details(ui).find(
                      std::string("Subfolders:  0\n").append(c.mark).append(" ").append(c.why).append(".\n")),
                  std::string::npos)
            << details(ui);
    }

    ui.click(app, row(ui, "holder")->center());
    for (const MarkedFolder& c : cases) {
        // The holder's list gives the marks of its subfolders but not their reasons; those belong
        // to the marked folder's own details or to a tooltip.
        EXPECT_EQ(details(ui).find(c.why), std::string::npos) << "the holder itself is read whole";
        EXPECT_NE(details(ui).find(std::string("\n").append(c.name).append(" ").append(c.mark).append(" ")),
                  std::string::npos)
            << details(ui);
    }
    EXPECT_NE(details(ui).find("\nempty 0 B\n"), std::string::npos) << details(ui);

    ui.setTextCapture(false);
    ui.frame(app);
    // The largest, read in part, comes first: its mark is the top one.
    const auto marks = ui.glyphBounds(detailsPane, hint);
    ASSERT_TRUE(marks.has_value());
    // The bounds above enclose the marks of all the rows together. Taking one text line from their
    // top edge narrows them to the first mark, whose centre is then hovered.
    const auto first = ui.glyphBounds(
        ImRect(detailsPane.Min.x, marks->Min.y, detailsPane.Max.x, marks->Min.y + ImGui::GetTextLineHeight()),
        hint);
    ASSERT_TRUE(first.has_value());
    ui.setTextCapture(true);
    ui.moveMouse(first->GetCenter());
    ui.frame(app);
    EXPECT_TRUE(ui.showsText("Part of this folder could not be read; its size leaves that part out"))
        << ui.text();
}

TEST_F(FoldersTabTest, ALongTreeDrawsOnlyTheRowsInViewEachWhereTheWholeTreeWouldPutIt) {
    std::vector<Node> folders;
    for (int i = 0; i < 300; ++i) {
        const std::string name = std::string("f") + std::to_string(1000 + i);
        const std::string path = std::string(1, '/') + name;
        // The sizes fall by one byte per folder, from 100001 to 99702 with the inner byte, so the
        // row order equals the loop order and f1110 must be row 110, counted from 0.
        folders.push_back(makeFolder(path, 100000 - i, {makeFolder(path + "/inside", 1)}));
    }
    publish(app, makeFolder("/", 0, folders));
    ui.setTextCapture(false);
    ui.frame(app);
    // Measured between neighbouring rows, so it includes the spacing and can be multiplied to
    // predict any row's position.
    const float rowHeight = row(ui, "f1001")->min.y - row(ui, "f1000")->min.y;
    const float top = row(ui, "f1000")->min.y;
    ImGuiWindow* pane = nullptr;
    for (ImGuiWindow* window : GImGui->Windows) {
        if (std::string(window->Name).find("/##tree_") != std::string::npos) {
            pane = window;
        }
    }
    ASSERT_NE(pane, nullptr);
    ui.frame(app); // a window's content size is measured from the frame before
    // The height above the first folder plus 300 rows: although few rows are submitted, the
    // scrollable height must be that of the whole tree.
    EXPECT_NEAR(pane->ContentSize.y, (top - pane->Pos.y - 8) + 300 * rowHeight - 6, 1.0);
    EXPECT_EQ(row(ui, "f1290"), nullptr) << "rows out of view are not submitted";

    ImGui::SetScrollY(pane, 100 * rowHeight);
    ui.frame(app);
    ui.frame(app);
    const DrawnItem* middle = row(ui, "f1110");
    ASSERT_NE(middle, nullptr);
    // Uses the scroll position the window really took instead of the one requested. The row stands
    // where it would in a full tree, moved up by that amount.
    EXPECT_FLOAT_EQ(middle->min.y, top + 110 * rowHeight - pane->Scroll.y);
    EXPECT_EQ(row(ui, "f1000"), nullptr);

    ui.click(app, arrowOf(*middle));
    // All 300 folders have a child of this name, but one alone is open, so the lookup is
    // unambiguous.
    const DrawnItem* inside = row(ui, "inside");
    ASSERT_NE(inside, nullptr) << "opened in the frame of the click";
    EXPECT_FLOAT_EQ(inside->min.y, row(ui, "f1110")->min.y + rowHeight);
    EXPECT_GT(inside->min.x, row(ui, "f1110")->min.x);
    // The opened child takes one row, so the next folder moves from one row below f1110 to two.
    EXPECT_FLOAT_EQ(row(ui, "f1111")->min.y, row(ui, "f1110")->min.y + 2 * rowHeight);
    EXPECT_EQ(app.views.selectedFolder.lock(), folders[110]);
    ui.frames(app, 2);
    // One row more than before, checked after two further frames because the content size lags a
    // frame behind.
    EXPECT_NEAR(pane->ContentSize.y, (top - pane->Pos.y - 8) + 301 * rowHeight - 6, 1.0);
}

} // namespace
