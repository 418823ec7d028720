/*
 * Tests the folder map from tree to painted rectangles, and the caches that keep it between
 * frames. layoutFolderMap turns a folder's subtree into a flat list of tiles in which a folder
 * comes before what lies inside it; findTileAt searches that list for the mouse, and
 * collectMapRects turns it into labelled rectangles. FolderMap keeps one such layout, and
 * ViewCache drops it when newer scan results are taken while carrying selection and zoom over by
 * name. Text is measured at one pixel a byte in much of the file, so expected widths can be
 * counted by hand.
 */
#include "views/folder_map.h"
#include "views/map_breadcrumb.h"
#include "views/view_cache.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

using Node = std::shared_ptr<FolderNode>;

// Builds a folder whose total is given, not summed. Bytes beyond those of its children stand for
// files of its own: a total of 1200 over children of 700 and 300 leaves 200. The whole size goes
// to the category Other, and the size on disk is left for the test to set.
Node folder(const std::string& name, std::uint64_t size, std::vector<Node> children = {}) {
    auto node = std::make_shared<FolderNode>();
    node->name = name;
    node->totalSize = size;
    node->categorySize[static_cast<int>(CategoryId::Other)] = size;
    node->children = std::move(children);
    for (const Node& child : node->children) {
        // A raw pointer back to the parent, so the parent must stay alive for as long as a test
        // walks upwards from the child.
        child->parent = node.get();
    }
    return node;
}

using Rect = MapRectangle;

// Labels measured one pixel a byte, at 100 %.
float byteWidth(std::string_view text) {
    return static_cast<float>(text.size());
}
const MapLabelMeasure bytes{1, byteWidth};

// Allows a twentieth of a pixel for float rounding in the shares.
void expectRectangle(const MapRectangle& got, Rect want, const std::string& name) {
    EXPECT_NEAR(got.x, want.x, 0.05) << name;
    EXPECT_NEAR(got.y, want.y, 0.05) << name;
    EXPECT_NEAR(got.width, want.width, 0.05) << name;
    EXPECT_NEAR(got.height, want.height, 0.05) << name;
}

// One layout per test, or tiles placed by hand.
class FolderMapTest : public ::testing::Test {
  protected:
    // Replaces the previous tiles. Tiles point at folders without owning them, so the tree must
    // outlive them.
    void layout(const Node& node, float x, float y, float width, float height,
                SizeKind kind = SizeKind::Apparent) {
        tiles = layoutFolderMap(node.get(), x, y, width, height, kind);
    }
    // The folder's own tile, or null.
    const MapTile* tileOf(const Node& node) const {
        for (const MapTile& tile : tiles) {
            // A shared tile of small folders names the folder that holds them, so it is skipped
            // here. A tile of files names its folder too, but comes after that folder's own tile,
            // and the first match is returned.
            if (tile.folder == node.get() && tile.smallFolders == 0) {
                return &tile;
            }
        }
        return nullptr;
    }
    void expectRect(const Node& node, Rect want) {
        const MapTile* tile = tileOf(node);
        ASSERT_NE(tile, nullptr) << node->name;
        expectRectangle(tile->rectangle, want, node->name);
    }
    // Places a folder's tile by hand, inside the tile `parent` (-1 for none),
    // with nothing inside it yet.
    int place(const Node& node, Rect r, int parent = -1) {
        // `end` is worked out before the push, so it is the new tile's index plus one: a tile with
        // nothing inside.
        tiles.push_back(MapTile{
            r, node.get(), 0, node->totalSize, CategoryId::Other, parent, tiles.size() + 1, r, 0, {}});
        // Climbs to the outermost tile and stretches each `end` over the new one. With a at 0 and
        // inner placed in it at 1, a's end goes from 1 to 2. This needs a folder's contents to be
        // placed right after it, before its next sibling.
        for (int above = parent; above >= 0; above = tiles[static_cast<std::size_t>(above)].parent) {
            tiles[static_cast<std::size_t>(above)].end = tiles.size();
        }
        return static_cast<int>(tiles.size()) - 1;
    }
    // Gives the folder of the tile found. For a shared tile that is the folder holding the small
    // ones.
    const FolderNode* hit(float x, float y) const {
        const MapTile* tile = findTileAt(tiles, x, y);
        return tile != nullptr ? tile->folder : nullptr;
    }

    MapTiles tiles;
};
using FolderMapLayoutTest = FolderMapTest;
using FolderMapHitTest = FolderMapTest;
using FolderMapDrawTest = FolderMapTest;

TEST_F(FolderMapLayoutTest, WideAreaIsSlicedSideBySideLargestFirst) {
    auto small = folder("small", 100), big = folder("big", 600), middle = folder("middle", 300);
    auto root = folder("root", 1000, {small, big, middle});
    // 708 is more than 672, so the shares run along x: 600, 300 and 100 of 1000 bytes take 424.8,
    // 212.4 and 70.8 pixels.
    layout(root, 0, 0, 708, 672);
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].folder, big.get()) << "painted largest first";
    expectRect(big, {0, 0, 424.8f, 672});
    expectRect(middle, {424.8f, 0, 212.4f, 672});
    expectRect(small, {637.2f, 0, 70.8f, 672});
    EXPECT_EQ(root->children[0], small) << "the stored order stays as the walk left it";
    EXPECT_EQ(tileOf(root), nullptr) << "the node itself has no tile";
}

TEST_F(FolderMapLayoutTest, OnDiskTheAreasAreSharesOfWhatTheFoldersTakeUpOnTheDisk) {
    auto sparse = folder("sparse", 900), dense = folder("dense", 100);
    sparse->allocatedSize = 100;
    dense->allocatedSize = 300;
    auto root = folder("root", 1000, {sparse, dense});
    root->allocatedSize = 400;
    // By bytes on disk dense has 300 of 400, so 600 of the 800 pixels, and comes first. By
    // apparent size sparse would lead with 900 of 1000.
    layout(root, 0, 0, 800, 600, SizeKind::OnDisk);
    expectRect(dense, {0, 0, 600, 600});
    expectRect(sparse, {600, 0, 200, 600});
    EXPECT_EQ(tileOf(sparse)->size, 100u) << "the figure laid out by";
}

TEST_F(FolderMapLayoutTest, TallAreaIsStacked) {
    auto small = folder("small", 100), big = folder("big", 600), middle = folder("middle", 300);
    auto root = folder("root", 1000, {small, big, middle});
    // Here the height is the longer side, so the same shares run along y: 60 % of 700 is 420.
    layout(root, 0, 0, 600, 700);
    expectRect(big, {0, 0, 600, 420});
    expectRect(middle, {0, 420, 600, 210});
    expectRect(small, {0, 630, 600, 70});
}

TEST_F(FolderMapLayoutTest, SquareAreaIsSlicedSideBySideFromTheCorner) {
    auto a = folder("a", 1), b = folder("b", 1);
    auto root = folder("root", 2, {a, b});
    // Equal sides count as wide. The area's own corner, (10, 20), is added to the positions.
    layout(root, 10, 20, 300, 300);
    expectRect(a, {10, 20, 150, 300});
    expectRect(b, {160, 20, 150, 300});
}

TEST_F(FolderMapLayoutTest, BytesOutsideTheSubfoldersLeaveTheFarEndUncovered) {
    auto a = folder("a", 700), b = folder("b", 300);
    auto root = folder("root", 1200, {a, b});
    // Shares are taken of the folder's 1200 bytes, not of the 1000 in its subfolders: 700/1200 of
    // 708 is 413 and 300/1200 is 177. The last 200 bytes leave 118 pixels.
    layout(root, 0, 0, 708, 672);
    expectRect(a, {0, 0, 413, 672});
    expectRect(b, {413, 0, 177, 672});
    EXPECT_NEAR(708 - (tileOf(b)->rectangle.x + tileOf(b)->rectangle.width), 118, 0.05);
}

TEST_F(FolderMapLayoutTest, TilesNameTheTileTheyLieInAndEndPastWhatLiesInThem) {
    auto a1 = folder("a1", 300), a2 = folder("a2", 200);
    auto a = folder("a", 500, {a1, a2}), b = folder("b", 500);
    auto root = folder("root", 1000, {b, a});
    // b and a get 200 pixels each. Inside a's outline 198 x 98 remain from (201, 1), and a1 takes
    // 300/500 of the width, 118.8.
    layout(root, 0, 0, 400, 100);
    ASSERT_EQ(tiles.size(), 4u);
    std::string order;
    for (const MapTile& tile : tiles) {
        order += tile.folder->name + " ";
    }
    EXPECT_EQ(order, "b a a1 a2 ") << "equal sizes keep the walk's order; each folder before its insides";
    EXPECT_EQ(tiles[0].parent, -1);
    EXPECT_EQ(tiles[0].end, 1u);
    EXPECT_EQ(tiles[1].parent, -1);
    // a's insides are tiles 2 and 3, so its end is 4: going straight to `end` skips the whole
    // subtree.
    EXPECT_EQ(tiles[1].end, 4u);
    EXPECT_EQ(tiles[2].parent, 1);
    EXPECT_EQ(tiles[3].parent, 1);
    expectRect(a1, {201, 1, 118.8f, 98}); // inside a, a pixel in from its edges
}

// Painting a folder's fill under its subfolders, level after level, cost
// more under software OpenGL than the scan the map shows.
TEST_F(FolderMapLayoutTest, AFolderShowsItsOwnFillOnlyWhereNothingLiesInsideIt) {
    auto a = folder("a", 700), b = folder("b", 300);
    auto holder = folder("holder", 1200, {a, b});
    holder->fileCount = 7; // 200 bytes in 7 files of its own beside a's and b's
    auto leaf = folder("leaf", 800);
    auto root = folder("root", 2000, {holder, leaf});
    // The height of 602 is chosen so that the inside of holder, 598 x 600, is just taller than
    // wide and gets stacked.
    layout(root, 0, 0, 1000, 602);
    expectRect(holder, {0, 0, 600, 602});
    // Inside its outline, 598 x 600 from (1, 1): a and b, stacked, take the
    // top 10/12 of it, its own files the rest.
    const auto files = std::find_if(tiles.begin(), tiles.end(), [](const MapTile& t) { return t.files > 0; });
    ASSERT_NE(files, tiles.end());
    EXPECT_EQ(files->folder, holder.get());
    EXPECT_EQ(files->files, 7u);
    // 1200 - 700 - 300: the size comes from the totals, the count of 7 from fileCount.
    EXPECT_EQ(files->size, 200u);
    EXPECT_EQ(files->parent, 0);
    expectRectangle(files->rectangle, {1, 501, 598, 100}, "holder's files");
    EXPECT_NEAR(tileOf(holder)->ownFill.height, 0, 0.05) << "nothing of holder left uncovered";
    expectRectangle(tileOf(leaf)->ownFill, {601, 1, 398, 600}, "leaf's own: all inside its outline");
    // A tile paints its one-pixel outline, which is its area less that of a rectangle 2 pixels
    // smaller each way, plus its own fill. If a folder were filled beneath its subfolders, the sum
    // would exceed the map's area.
    double painted = 0;
    for (const MapTile& tile : tiles) {
        const MapRectangle& r = tile.rectangle;
        painted +=
            (r.width * r.height - (r.width - 2) * (r.height - 2)) + tile.ownFill.width * tile.ownFill.height;
    }
    EXPECT_NEAR(painted, 1000.0 * 602, 1.0) << "each pixel of the map painted once, outline or fill";
}

// Many folders of about the same size, such as the packages of a
// node_modules, each too thin to show more than an outline.
TEST_F(FolderMapLayoutTest, SubfoldersTooThinToDrawShareOneTileAfterTheOthers) {
    struct Case {
        std::uint64_t bigSize; // one folder drawn on its own, or 0 for none
        std::uint64_t smallCount, smallSize;
        bool smallTile; // the small ones' tile is drawn (2 pixels or more)
        float smallX, smallWidth;
    };
    // In 1000 x 500, each byte of a 1000-byte folder is one pixel wide.
    for (const Case& c :
         {Case{900, 100, 1, true, 900, 100}, Case{0, 20000, 1, true, 0, 1000}, Case{999, 1, 1, false, 0, 0},
          Case{998, 2, 1, true, 998, 2}, Case{0, 600, 1, true, 0, 1000}}) {
        std::vector<Node> children;
        if (c.bigSize > 0) {
            children.push_back(folder("big", c.bigSize));
        }
        for (std::uint64_t i = 0; i < c.smallCount; ++i) {
            // The folder inside each small one would add tiles of its own if the layout went down
            // into them.
            auto small = folder("small" + std::to_string(i), c.smallSize, {folder("inside", c.smallSize)});
            // The bytes are moved from Other to Media, so the shared tile's category has to come
            // from what it holds and cannot be a default.
            small->categorySize = {0, c.smallSize, 0, 0, 0};
            children.push_back(small);
        }
        // An empty folder beside the small ones, which must be neither counted nor drawn.
        children.push_back(folder("empty", 0));
        const std::uint64_t total = c.bigSize + c.smallCount * c.smallSize;
        auto root = folder("root", total, children);
        layout(root, 0, 0, 1000, 500);
        const std::string name = std::to_string(c.smallCount) + " of " + std::to_string(c.smallSize);
        // At most two tiles: the big folder's and the shared one. With 999 and 1 bytes the small
        // share is 1 pixel wide and not drawn; with 998 and 2 it is 2 pixels and drawn.
        ASSERT_EQ(tiles.size(), (c.bigSize > 0 ? 1u : 0u) + (c.smallTile ? 1u : 0u)) << name;
        if (c.smallTile) {
            // The shared tile comes last, after the folders large enough for their own.
            const MapTile& small = tiles.back();
            EXPECT_EQ(small.folder, root.get()) << name << ": the folder that holds them";
            EXPECT_EQ(small.smallFolders, c.smallCount) << name << ": the empty folder is not one of them";
            EXPECT_EQ(small.size, c.smallCount * c.smallSize) << name;
            EXPECT_EQ(small.category, CategoryId::Media) << name << ": what they hold between them";
            expectRectangle(small.rectangle, {c.smallX, 0, c.smallWidth, 500}, name);
        }
    }
}

TEST_F(FolderMapLayoutTest, AFolderFourPixelsThickHasATileOfItsOwn) {
    struct Case {
        std::uint64_t size; // of a 1000-byte folder in 100 x 100, a tenth of a pixel a byte
        bool ownTile;
    };
    // The limit is included: 39 bytes give 3.9 pixels and no tile, 40 give exactly 4 and a tile.
    for (const Case c : {Case{15, false}, Case{39, false}, Case{40, true}, Case{45, true}}) {
        auto thin = folder("thin", c.size), rest = folder("rest", 1000 - c.size);
        auto root = folder("root", 1000, {thin, rest});
        layout(root, 0, 0, 100, 100);
        EXPECT_EQ(tileOf(thin) != nullptr, c.ownTile) << c.size;
    }
}

TEST_F(FolderMapLayoutTest, EmptySubfolderGetsNoTileAndTakesNoRoom) {
    auto empty = folder("empty", 0), a = folder("a", 600), b = folder("b", 400);
    auto root = folder("root", 1000, {empty, a, b});
    layout(root, 0, 0, 1000, 100);
    EXPECT_EQ(tiles.size(), 2u);
    expectRect(a, {0, 0, 600, 100});
    expectRect(b, {600, 0, 400, 100});
}

TEST_F(FolderMapLayoutTest, DescentStopsAtFourPixels) {
    // A child of a quarter of 16 pixels is exactly 4 wide; one of half of 9 is 4.5.
    auto grandchild = folder("grandchild", 10);
    auto narrow = folder("narrow", 10, {grandchild});
    auto root = folder("root", 40, {narrow, folder("rest", 30)});
    // rest has 30 of 40 bytes and takes 12 of the 16 pixels, which leaves narrow 4 from x = 12.
    // That is enough to draw it but not to go inside.
    layout(root, 0, 0, 16, 10);
    expectRect(narrow, {12, 0, 4, 10});
    EXPECT_EQ(tileOf(grandchild), nullptr);

    auto inner = folder("inner", 10);
    auto wider = folder("wider", 10, {inner});
    auto other = folder("other", 20, {wider, folder("rest", 5)});
    // The children hold 15 of the 20 bytes. wider takes 10/20 of 9 pixels, 4.5, and inside its
    // outline 2.5 x 6 remain for inner.
    layout(other, 0, 0, 9, 8);
    expectRect(wider, {0, 0, 4.5f, 8});
    expectRect(inner, {1, 1, 2.5f, 6});
}

TEST_F(FolderMapLayoutTest, NoTilesForAnEmptyOrChildlessNodeOrAnAreaTooSmallToDraw) {
    // A total of 0 must give an empty map rather than a division by zero.
    auto zero = folder("zero", 0, {folder("child", 0)});
    layout(zero, 0, 0, 100, 100);
    EXPECT_TRUE(tiles.empty());
    EXPECT_TRUE(layoutFolderMap(nullptr, 0, 0, 100, 100, SizeKind::Apparent).empty());
    auto files = folder("files", 5);
    files->fileCount = 100000;
    layout(files, 0, 0, 100, 100);
    ASSERT_EQ(tiles.size(), 1u) << "a folder of files alone is one tile of them, not a blank map";
    EXPECT_EQ(tiles[0].files, 100000u);
    EXPECT_EQ(mapTileName(tiles[0]), "100000 files");
    expectRectangle(tiles[0].rectangle, {0, 0, 100, 100}, "files");
    auto root = folder("root", 5, {folder("child", 5)});
    // Under 2 pixels either way nothing is drawn; exactly 2 x 2 is the smallest area here that
    // yields a tile.
    layout(root, 0, 0, 1.9f, 100);
    EXPECT_TRUE(tiles.empty());
    layout(root, 0, 0, 2, 2);
    EXPECT_EQ(tiles.size(), 1u);
}

// Trees of several shapes for the properties every layout keeps: a few
// large folders with their own files, many equal ones, one folder of
// thousands, a chain, and one folder of files alone.
struct Shape {
    std::string name;
    Node root;
};

// Builds the trees afresh on each call. The figures come from fixed arithmetic, so a failure
// repeats on the next run.
std::vector<Shape> layoutShapes() {
    std::vector<Shape> shapes;
    {
        // A linear congruential generator with a fixed seed. The low bits of such a generator
        // repeat after short periods, so the top 31 are used.
        std::uint64_t seed = 7;
        const auto next = [&seed] {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            return seed >> 33;
        };
        std::vector<Node> top;
        std::uint64_t total = 0;
        for (int i = 0; i < 9; ++i) {
            std::vector<Node> inside;
            std::uint64_t sum = 0;
            // The limit is drawn anew on each pass, so the generator also advances between the
            // sizes. Changing this loop changes the figures of the folders after it.
            for (int k = 0; k < 1 + static_cast<int>(next() % 12); ++k) {
                const std::uint64_t size = 1 + next() % 100000;
                std::string name = std::to_string(i);
                name.append(".").append(std::to_string(k));
                inside.push_back(folder(name, size));
                sum += size;
            }
            const std::uint64_t own = next() % 50000;
            top.push_back(folder(std::to_string(i), sum + own, inside));
            total += sum + own;
        }
        // The extra 12345 bytes are files of the root's own.
        shapes.push_back({"mixed", folder("root", total + 12345, top)});
    }
    {
        std::vector<Node> equal;
        for (int i = 0; i < 40; ++i) {
            // Equal sizes, with the names running from pkg39 down to pkg0, so the stored order is
            // not the order by name.
            equal.push_back(folder("pkg" + std::to_string(39 - i), 1000));
        }
        shapes.push_back({"equal", folder("root", 40000, equal)});
    }
    {
        std::vector<Node> crowd{folder("big", 500000)};
        for (int i = 0; i < 3000; ++i) {
            crowd.push_back(folder("item" + std::to_string(i), 100 + i % 7));
        }
        // The sizes run from 100 to 106 and sum to 308994, while 3000 x 103 is 309000. The root is
        // left with 6 bytes of its own, a share too small to see.
        shapes.push_back({"crowd", folder("root", 500000 + 3000 * 103, crowd)});
    }
    {
        Node chain = folder("level30", 100);
        std::uint64_t size = 100;
        for (int level = 29; level >= 0; --level) {
            size += 100 + static_cast<std::uint64_t>(level);
            chain = folder("level" + std::to_string(level), size, {chain, folder("side", 50)});
            size += 50;
            // The total is set once side's 50 bytes are in. level29 holds level30's 100, side's 50
            // and 129 of its own, so 279; the next level up builds on that.
            chain->totalSize = size;
        }
        shapes.push_back({"chain", folder("root", size, {chain})});
    }
    shapes.push_back({"files only", folder("root", 999)});
    return shapes;
}

double areaOf(const MapRectangle& r) {
    return static_cast<double>(r.width) * r.height;
}

// The slack of a hundredth of a pixel absorbs float rounding where an inner edge meets the outer
// one.
bool within(const MapRectangle& inner, const MapRectangle& outer) {
    constexpr float slack = 0.01f;
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.x + inner.width <= outer.x + outer.width + slack &&
           inner.y + inner.height <= outer.y + outer.height + slack;
}

double overlap(const MapRectangle& a, const MapRectangle& b) {
    const double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    // Both extents must be positive. Rectangles apart in both directions have two negative
    // extents, whose product would look like an overlap.
    return w > 0 && h > 0 ? w * h : 0;
}

// The worst ratio of the longer side to the shorter among the tiles with nothing inside them.
double worstAspect(const MapTiles& tiles) {
    double worst = 1;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const MapRectangle& r = tiles[i].rectangle;
        // An `end` right after the tile itself means that nothing lies inside it. Flat rectangles
        // are left out, as the ratio would divide by zero.
        if (tiles[i].end == i + 1 && r.width > 0 && r.height > 0) {
            worst = std::max(worst,
                             static_cast<double>(std::max(r.width, r.height) / std::min(r.width, r.height)));
        }
    }
    return worst;
}

// Checks rules that hold for both layout styles on each shape and area: a tile lies inside its
// parent, siblings do not overlap, and the area of siblings is in proportion to their bytes. The
// areas cover one nearly square, one wide and one tall, the latter two with a label band of 17.
TEST_F(FolderMapLayoutTest, EveryLayoutKeepsTilesInsideTheirFolderApartAndInProportion) {
    struct Area {
        float x, y, width, height, header;
    };
    for (const Shape& shape : layoutShapes()) {
        for (const MapLayout style : {MapLayout::Strips, MapLayout::Squares}) {
            for (const Area area :
                 {Area{0, 0, 708, 653, 0}, Area{30, 40, 1000, 300, 17}, Area{5, 5, 240, 900, 17}}) {
                const std::string name = shape.name +
                                         (style == MapLayout::Squares ? " squares " : " strips ") +
                                         std::to_string(static_cast<int>(area.width)) + "x" +
                                         std::to_string(static_cast<int>(area.height));
                tiles = layoutFolderMap(shape.root.get(), area.x, area.y, area.width, area.height,
                                        SizeKind::Apparent, style, area.header);
                ASSERT_FALSE(tiles.empty()) << name;
                const MapRectangle whole{area.x, area.y, area.width, area.height};
                // Siblings: the tiles whose parent is the same, -1 for the top level.
                std::vector<std::vector<std::size_t>> children(tiles.size() + 1);
                for (std::size_t i = 0; i < tiles.size(); ++i) {
                    const int parent = tiles[i].parent;
                    // A top-level tile has no parent tile and is held against the whole area.
                    const MapRectangle& outer =
                        parent < 0 ? whole : tiles[static_cast<std::size_t>(parent)].rectangle;
                    EXPECT_TRUE(within(tiles[i].rectangle, outer)) << name << ": tile " << i;
                    EXPECT_GT(tiles[i].end, i) << name;
                    // Shifted by one, so that parent -1 lands in slot 0.
                    children[static_cast<std::size_t>(parent + 1)].push_back(i);
                }
                for (const auto& siblings : children) {
                    for (std::size_t a = 0; a < siblings.size(); ++a) {
                        for (std::size_t b = a + 1; b < siblings.size(); ++b) {
                            // Half a square pixel is allowed for edges that meet with rounding.
                            EXPECT_LT(overlap(tiles[siblings[a]].rectangle, tiles[siblings[b]].rectangle),
                                      0.5)
                                << name << ": tiles " << siblings[a] << " and " << siblings[b];
                        }
                    }
                    // Area per byte alike among siblings, within a pixel's rounding.
                    for (const std::size_t i : siblings) {
                        const MapTile& first = tiles[siblings.front()];
                        const MapTile& tile = tiles[i];
                        // The first sibling sets the area per byte and the others are held against
                        // it. Comparing siblings with each other, not with the parent, leaves the
                        // outline and label band out of the sum.
                        const double want = areaOf(first.rectangle) / static_cast<double>(first.size) *
                                            static_cast<double>(tile.size);
                        const MapRectangle& r = tile.rectangle;
                        // The tolerance is about the change in area when width and height are each
                        // off by a pixel.
                        EXPECT_NEAR(areaOf(r), want, r.width + r.height + 1) << name << ": tile " << i;
                    }
                }
            }
        }
    }
}

TEST_F(FolderMapLayoutTest, SquaresAreNearerSquareThanStripsOnTheSameTree) {
    for (const Shape& shape : layoutShapes()) {
        // Files alone make one tile that fills the area in either style, so neither could be
        // nearer square.
        if (shape.name == "files only") {
            continue;
        }
        const MapTiles strips =
            layoutFolderMap(shape.root.get(), 0, 0, 708, 653, SizeKind::Apparent, MapLayout::Strips, 17);
        const MapTiles squares =
            layoutFolderMap(shape.root.get(), 0, 0, 708, 653, SizeKind::Apparent, MapLayout::Squares, 17);
        EXPECT_LT(worstAspect(squares), worstAspect(strips)) << shape.name;
    }
}

TEST_F(FolderMapLayoutTest, SquaresGiveTheSameTreeTheSameMapWhateverTheWalksOrder) {
    const auto tree = [](bool reversed) {
        std::vector<Node> children;
        for (const char* name : {"delta", "alpha", "charlie", "bravo", "echo"}) {
            // echo has 3000 bytes and the other four 1000 each, 7000 in all. The root's 7500 leave
            // 500 for files of its own, the sixth tile.
            children.push_back(folder(name, std::string(name) == "echo" ? 3000 : 1000));
        }
        if (reversed) {
            std::reverse(children.begin(), children.end());
        }
        return folder("root", 7500, children);
    };
    // Keyed by displayed name, so two layouts compare equal when each name has the same rectangle,
    // whatever the order of the tiles.
    const auto placed = [](const Node& root) {
        std::map<std::string, MapRectangle> byName;
        for (const MapTile& tile :
             layoutFolderMap(root.get(), 0, 0, 500, 400, SizeKind::Apparent, MapLayout::Squares, 17)) {
            byName[mapTileName(tile)] = tile.rectangle;
        }
        return byName;
    };
    const Node walked = tree(false);
    const auto first = placed(walked);
    EXPECT_EQ(first, placed(walked)) << "laid out again, the same";
    EXPECT_EQ(first, placed(tree(true))) << "equal folders go by name, not by the walk's order";
    ASSERT_EQ(first.size(), 6u) << "five folders and the root's own files";
    EXPECT_TRUE(first.contains("1 file"));
    std::string order;
    for (const MapTile& tile :
         layoutFolderMap(walked.get(), 0, 0, 500, 400, SizeKind::Apparent, MapLayout::Squares, 17)) {
        order += mapTileName(tile) + " ";
    }
    // Largest first, then equal sizes by name, with the files at the end.
    EXPECT_EQ(order, "echo alpha bravo charlie delta 1 file ");
}

TEST_F(FolderMapLayoutTest, AFolderTallEnoughKeepsABandAlongItsTopForItsLabel) {
    struct Case {
        float height;
        bool band;
    };
    // Inside its outline the folder is 2 pixels smaller each way; the band
    // needs 3 x 17 of height and 4 x 17 of width.
    for (const Case c : {Case{52, false}, Case{53, true}, Case{400, true}}) {
        for (const MapLayout style : {MapLayout::Strips, MapLayout::Squares}) {
            auto a = folder("a", 600), b = folder("b", 400);
            auto holder = folder("holder", 1000, {a, b});
            auto root = folder("root", 1000, {holder});
            tiles = layoutFolderMap(root.get(), 0, 0, 300, c.height, SizeKind::Apparent, style, 17);
            const MapTile* held = tileOf(holder);
            ASSERT_NE(held, nullptr);
            const std::string name =
                std::to_string(c.height) + (style == MapLayout::Squares ? " squares" : " strips");
            EXPECT_EQ(held->header.height > 0, c.band) << name;
            // Without a band the children start right below the one-pixel outline; with it they
            // start 17 pixels further down.
            float top = 1;
            if (c.band) {
                expectRectangle(held->header, {1, 1, 298, 17}, name);
                top = 18;
            }
            for (const Node& child : {a, b}) {
                ASSERT_NE(tileOf(child), nullptr) << name;
                EXPECT_GE(tileOf(child)->rectangle.y, top - 0.01f) << name << ": below the band";
            }
        }
    }
}

TEST_F(FolderMapHitTest, FindsTheDeepestTileThroughTheFirstContainingOne) {
    auto inner = folder("inner", 1);
    auto a = folder("a", 1, {inner}), b = folder("b", 1);
    const int first = place(a, {0, 0, 10, 10});
    place(inner, {2, 2, 4, 4}, first);
    // b shares the edge x = 10 with a, which makes the order of the tiles matter for a point on
    // it.
    place(b, {10, 0, 10, 10});
    EXPECT_EQ(hit(3, 3), inner.get());
    EXPECT_EQ(hit(8, 8), a.get());
    EXPECT_EQ(hit(10, 5), a.get()) << "a shared edge belongs to the tile painted first";
    EXPECT_EQ(hit(20, 10), b.get()) << "edges are included";
    EXPECT_EQ(hit(20.5f, 5), nullptr);
    EXPECT_EQ(findTileAt(MapTiles{}, 3, 3), nullptr);

    // The same two tiles in the other order: now b owns the shared edge.
    tiles.clear();
    place(b, {10, 0, 10, 10});
    place(a, {0, 0, 10, 10});
    EXPECT_EQ(hit(10, 5), b.get());
}

TEST_F(FolderMapHitTest, OnlyWhatIsDrawnIsNamedHoweverDeepTheTree) {
    // Empty folders get no tile, however deep the chain below them.
    auto chainTop = folder("empty0", 0);
    FolderNode* bottom = chainTop.get();
    // The chain is linked in a loop, 100000 folders deep. A layout or search that recursed into
    // empty folders would risk the call stack here.
    for (int depth = 1; depth < 100000; ++depth) {
        auto next = std::make_shared<FolderNode>();
        next->parent = bottom;
        bottom->children.push_back(next);
        bottom = next.get();
    }
    auto full = folder("full", 998);
    auto sliver = folder("sliver", 2);
    auto root = folder("root", 1000, {chainTop, full, sliver});
    // full gets 998/1000 of 200 pixels, 199.6, so x = 199.9 falls into the sliver's strip.
    layout(root, 0, 0, 200, 100);
    EXPECT_EQ(hit(0, 0), full.get());
    EXPECT_EQ(hit(199.9f, 50), nullptr) << "the sliver is 0.4 pixels wide and not drawn, so not named";
    EXPECT_EQ(hit(201, 50), nullptr);

    struct Case {
        Rect rectangle;
        float x, y;
    };
    // Though edges belong to a rectangle, one without width or height contains nothing, not even a
    // point on its own line.
    for (const Case& c : {Case{{0, 0, 0, 0}, 0, 0}, Case{{5, 5, 0, 10}, 5, 8}, Case{{5, 5, 10, 0}, 8, 5}}) {
        EXPECT_FALSE(mapRectContains(c.rectangle, c.x, c.y))
            << c.rectangle.width << " x " << c.rectangle.height;
    }
}

TEST_F(FolderMapHitTest, ATileOfSmallFoldersIsFoundAsSuch) {
    std::vector<Node> children{folder("big", 500)};
    for (int i = 0; i < 500; ++i) {
        children.push_back(folder("small" + std::to_string(i), 1, {folder("inside", 1)}));
    }
    auto root = folder("root", 1000, children);
    layout(root, 0, 0, 1000, 500);
    // big takes the left 500 pixels. The 500 small folders would be 1 pixel wide each and share
    // the right half, where this point lies.
    const MapTile* tile = findTileAt(tiles, 750, 250);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->smallFolders, 500u);
    EXPECT_EQ(tile->folder, root.get());
    EXPECT_EQ(smallFoldersName(tile->smallFolders), "500 small folders");
    EXPECT_EQ(smallFoldersName(1), "1 small folder");
}

TEST_F(FolderMapDrawTest, AllOutlineUnderFourPixelsEitherWay) {
    struct Case {
        float width, height;
        MapShape shape;
    };
    // One side under 4 pixels is enough for a plain outline shape, however long the other is;
    // exactly 4 is filled.
    for (const Case c : {Case{2, 2, MapShape::Outline}, Case{3.9f, 400, MapShape::Outline},
                         Case{400, 3.9f, MapShape::Outline}, Case{4, 4, MapShape::Filled},
                         Case{4, 400, MapShape::Filled}, Case{400, 300, MapShape::Filled}}) {
        EXPECT_EQ(mapShapeFor(c.width, c.height), c.shape) << c.width << " x " << c.height;
    }
}

TEST_F(FolderMapDrawTest, ARectangleAllOutlineMixesTheFillAndTheOutlineHalfAndHalf) {
    // Channel by channel: (200 + 20) / 2 = 110, and (51 + 30) / 2 = 40.5, rounded up to 41. The
    // alpha is the fill's, not a mean.
    EXPECT_EQ(outlineShapeColor(MapColor{200, 100, 51, 180}, MapColor{20, 20, 30, 255}),
              (MapColor{110, 60, 41, 180}));
    EXPECT_EQ(outlineShapeColor(MapColor{255, 255, 255, 220}, MapColor{0, 0, 0, 255}),
              (MapColor{128, 128, 128, 220}));
}

TEST_F(FolderMapDrawTest, AnOpaqueColourShowsWhatATranslucentFillShowsOverIt) {
    struct Case {
        MapColor fill, under, shown;
    };
    // The first case is the media fill over the pane. In the last, 128/255 is slightly over a
    // half: red comes to 100.4 and blue to 99.6, both rounded to 100.
    for (const Case& c : {Case{{63, 191, 140, 180}, {31, 31, 38, 255}, {54, 144, 110, 255}},
                          Case{{255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}},
                          Case{{255, 255, 255, 0}, {10, 20, 30, 255}, {10, 20, 30, 255}},
                          Case{{200, 100, 0, 128}, {0, 100, 200, 255}, {100, 100, 100, 255}}}) {
        EXPECT_EQ(opaqueOver(c.fill, c.under), c.shown)
            << int(c.fill.r) << "," << int(c.fill.g) << "," << int(c.fill.b) << " over " << int(c.under.r);
    }
}

TEST_F(FolderMapDrawTest, LabelNeedsMoreThan60By20AndTheSizeLineMoreThan36HighTimesTheScale) {
    struct Case {
        float width, height, scale;
        MapLabel label;
    };
    // The limits themselves are not enough: 60 wide or 20 high gives no label, and 36 high gives
    // no size line. At scale 2 the same steps come at 120, 40 and 72.
    for (const Case c : {Case{60, 100, 1, MapLabel::None}, Case{61, 20, 1, MapLabel::None},
                         Case{61, 20.5f, 1, MapLabel::Name}, Case{61, 36, 1, MapLabel::Name},
                         Case{61, 36.5f, 1, MapLabel::NameAndSize}, Case{500, 500, 1, MapLabel::NameAndSize},
                         Case{120, 100, 2, MapLabel::None}, Case{121, 40, 2, MapLabel::None},
                         Case{121, 41, 2, MapLabel::Name}, Case{121, 72, 2, MapLabel::Name},
                         Case{121, 73, 2, MapLabel::NameAndSize}}) {
        EXPECT_EQ(mapLabelFor(c.width, c.height, c.scale), c.label)
            << c.width << " x " << c.height << " at " << c.scale;
    }
}

TEST_F(FolderMapDrawTest, NamesFitBetweenTheMarginsOnOneLine) {
    struct Case {
        std::string name;
        float width, scale;
        std::string label;
    };
    // The ellipsis is three bytes long and thus three pixels here. At width 20 the margins leave
    // 12, which is "Program F" (9) and the ellipsis (3).
    const std::string cut(ellipsis);
    for (const Case& c :
         {Case{"Program Files", 21, 1, "Program Files"}, // 4 on each side
          Case{"Program Files", 20, 1, "Program F" + cut},
          Case{"Program Files", 29, 2, "Program Files"}, // 8 on each side
          Case{"Program Files", 28, 2, "Program F" + cut}, Case{"new\nline\ttab", 100, 1, "new?line?tab"},
          Case{"\x1b[2Jname", 15, 1, "?[2J" + cut}, Case{"", 100, 1, ""}}) {
        EXPECT_EQ(mapLabelText(c.name, c.width, MapLabelMeasure{c.scale, byteWidth}), c.label)
            << c.name << " in " << c.width << " at " << c.scale;
    }
}

TEST_F(FolderMapDrawTest, DominantCategoryPrefersTheLowerIdOnTies) {
    using Sizes = std::array<std::uint64_t, categoryCount>;
    struct Case {
        Sizes sizes;
        CategoryId want;
    };
    // The sizes are indexed by category id: Application, Media, Document, Junk, Other. With
    // nothing in any of them the answer is Other, not the lowest id.
    for (const Case& c : {Case{{0, 5, 5, 0, 0}, CategoryId::Media}, Case{{0, 0, 0, 0, 0}, CategoryId::Other},
                          Case{{0, 0, 0, 0, 5}, CategoryId::Other}, Case{{1, 2, 3, 9, 4}, CategoryId::Junk},
                          Case{{7, 7, 7, 7, 7}, CategoryId::Application}}) {
        EXPECT_EQ(dominantCategory(c.sizes), c.want);
    }
}

TEST_F(FolderMapDrawTest, FillColoursPlainAndHovered) {
    struct Case {
        CategoryId category;
        MapColor plain, hovered;
    };
    // A hovered channel is 1.3 times the plain one, rounded down and capped at 255: 89 gives 115
    // and 229 gives 255. The alpha rises from 180 to 220.
    for (const Case& c : {
             Case{CategoryId::Application, {89, 140, 229, 180}, {115, 182, 255, 220}},
             Case{CategoryId::Media, {63, 191, 140, 180}, {81, 248, 182, 220}},
             Case{CategoryId::Document, {242, 191, 63, 180}, {255, 248, 81, 220}},
             Case{CategoryId::Junk, {229, 89, 76, 180}, {255, 115, 98, 220}},
             Case{CategoryId::Other, {153, 153, 165, 180}, {198, 198, 214, 220}},
         }) {
        EXPECT_EQ(folderFillColor(c.category, false), c.plain) << static_cast<int>(c.category);
        EXPECT_EQ(folderFillColor(c.category, true), c.hovered) << static_cast<int>(c.category);
    }
}

TEST_F(FolderMapDrawTest, EachTilePaintsOneRectangleLabelledByWhatItShows) {
    auto inner = folder("inner", 1);
    auto outer = folder("outer", 1, {inner});
    auto root = folder("root", 5, {outer});
    const int first = place(outer, {0, 0, 100, 50});
    place(inner, {1, 18, 2, 2}, first);
    // place() leaves the header empty, so the label band is set by hand. Without it outer would
    // get no label, since inner lies inside it.
    tiles[0].header = {1, 1, 98, 17};
    // A shared tile made by hand: 3 small folders of 3 bytes in the root, beside outer. Its end of
    // 3 is its own index, 2, plus one.
    tiles.push_back(MapTile{
        {100, 0, 100, 50}, root.get(), 3, 3, CategoryId::Media, -1, 3, {101, 1, 98, 48}, 0, MapRectangle{}});
    tiles[0].category = CategoryId::Document;
    std::vector<std::string> measured;
    // Records the texts sent for measuring. Measuring is work done per label, so a tile too small
    // for one should not cause it.
    const MapLabelMeasure counting{1, [&measured](std::string_view text) {
                                       measured.emplace_back(text);
                                       return byteWidth(text);
                                   }};
    const auto painted = collectMapRects(tiles, counting);
    for (const std::string& text : measured) {
        EXPECT_EQ(text.find("inner"), std::string::npos) << "a tile with no label is not measured";
    }
    ASSERT_EQ(painted.size(), 3u);
    EXPECT_EQ(painted[0].x, 0);
    EXPECT_EQ(painted[0].category, CategoryId::Document);
    EXPECT_EQ(painted[0].label, MapLabel::NameAndSize) << "in its header, name and size on one line";
    EXPECT_EQ(painted[0].name, "outer");
    EXPECT_EQ(painted[0].size, "1 B");
    // The band is 17 pixels high and has room for one line, so name and size share it at the same
    // height.
    EXPECT_EQ(painted[0].nameAt.y, painted[0].sizeAt.y);
    EXPECT_EQ(painted[0].labelClip, tiles[0].header);
    EXPECT_EQ(painted[0].header, tiles[0].header);
    EXPECT_EQ(painted[1].x, 1);
    EXPECT_EQ(painted[1].label, MapLabel::None);
    EXPECT_EQ(painted[0].parent, -1) << "a child of the root lies in no painted rectangle";
    EXPECT_EQ(painted[1].parent, 0) << "inner lies in outer";
    EXPECT_EQ(painted[2].name, "3 small folders");
    EXPECT_EQ(painted[2].size, "3 B");
    EXPECT_EQ(painted[2].category, CategoryId::Media);
    EXPECT_TRUE(collectMapRects(MapTiles{}, bytes).empty());
}

TEST_F(FolderMapDrawTest, ALabelLiesInsideItsTileAndATileTooSmallGetsNone) {
    struct Case {
        std::string name;
        MapRectangle rectangle, header;
        bool holdsTiles;
        float scale;
        MapLabel label;
    };
    const std::string longName(300, 'n');
    // Fields in order: name, rectangle, header, whether tiles lie inside, scale, expected label.
    // The long name leaves no room for the size in a band. The last header is 12 high, less than
    // the 13-pixel line.
    for (const Case& c : {
             Case{"docs", {0, 0, 200, 100}, {}, false, 1, MapLabel::NameAndSize},
             Case{longName, {10, 10, 70, 30}, {}, false, 1, MapLabel::Name},
             Case{longName, {10, 10, 140, 60}, {}, false, 2, MapLabel::Name},
             Case{"docs", {0, 0, 60, 100}, {}, false, 1, MapLabel::None},
             Case{"docs", {0, 0, 200, 20}, {}, false, 1, MapLabel::None},
             Case{"docs", {0, 0, 200, 100}, {}, true, 1, MapLabel::None}, // its tiles cover it
             Case{"docs", {0, 0, 200, 100}, {1, 1, 198, 17}, true, 1, MapLabel::NameAndSize},
             Case{longName, {0, 0, 200, 100}, {1, 1, 198, 17}, true, 1, MapLabel::Name},
             Case{"docs", {0, 0, 400, 200}, {1, 1, 398, 34}, true, 2, MapLabel::NameAndSize},
             Case{"docs", {0, 0, 200, 100}, {1, 1, 198, 12}, true, 1, MapLabel::None}, // under a line
         }) {
        auto node = folder(c.name, 123456);
        MapTile tile{c.rectangle, node.get(), 0, 123456, CategoryId::Other, -1, 1, {}, 0, c.header};
        // Seven pixels a byte, times the scale. The 300-letter name is 2100 pixels wide at scale 1
        // and has to be cut in each case that uses it.
        const MapLabelMeasure measure{
            c.scale, [&c](std::string_view text) { return static_cast<float>(text.size()) * 7 * c.scale; }};
        const MapLabelPlace place = placeMapLabel(tile, c.holdsTiles, measure);
        const std::string what = c.name.substr(0, 8) + " in " + std::to_string(c.rectangle.width) + " x " +
                                 std::to_string(c.rectangle.height);
        EXPECT_EQ(place.label, c.label) << what;
        if (place.label == MapLabel::None) {
            continue;
        }
        EXPECT_TRUE(within(place.clip, c.rectangle)) << what << ": clipped to its own tile";
        const float line = 13 * c.scale;
        // Rebuilds the box that the text takes up from its place, measured width and line height,
        // and checks that it lies in the clip. Text kept whole by clipping alone would fail.
        const auto expectInside = [&](const MapPoint& at, const std::string& text) {
            const MapRectangle box{at.x, at.y, measure.width(text), line};
            EXPECT_TRUE(within(box, place.clip)) << what << ": \"" << text << "\" lies inside the clip";
        };
        EXPECT_FALSE(place.name.empty()) << what;
        expectInside(place.nameAt, place.name);
        if (place.label == MapLabel::NameAndSize) {
            // 123456 / 1024 is 120.56, shown as 121.
            EXPECT_EQ(place.size, "121 KB") << what;
            expectInside(place.sizeAt, place.size);
        }
        if (c.header.width > 0) {
            EXPECT_EQ(place.clip, c.header) << what << ": a folder's label stays in its band";
        }
    }
}

TEST(MapBreadcrumbTest, NamesFromTheRootEachAtItsPlaceAndMiddleOnesGiveWayWhenTooLong) {
    using Kind = BreadcrumbPart::Kind;
    struct Case {
        std::vector<std::string> names;
        float width;
        std::string shown;               // the texts, joined
        std::vector<std::size_t> levels; // of the parts that are not separators
    };
    const std::string cut(ellipsis);
    // At width 18 the full path of "bash" would take 25, so the middle gives way: 4 + 3 + 3 + 3 +
    // 4 = 17. With "bashful" in 17, four pixels are left for the last name, which becomes "b" and
    // an ellipsis.
    for (const Case& c : {
             Case{{}, 100, "", {}},
             Case{{"/usr"}, 100, "/usr", {0}},
             Case{{"/usr", "share", "doc"}, 100, "/usr > share > doc", {0, 1, 2}},
             Case{{"/usr", "share", "doc", "bash"}, 18, "/usr > " + cut + " > bash", {0, 2, 3}},
             Case{{"/usr", "share", "doc", "bashful"}, 17, "/usr > " + cut + " > b" + cut, {0, 2, 3}},
             Case{{"/usr", "a\nb"}, 100, "/usr > a?b", {0, 1}},
         }) {
        const auto parts = fitBreadcrumb(c.names, c.width, byteWidth);
        std::string shown;
        std::vector<std::size_t> levels;
        float x = 0;
        for (const BreadcrumbPart& part : parts) {
            shown += part.text;
            // The parts join without gaps: each starts where the widths before it end.
            EXPECT_FLOAT_EQ(part.x, x) << shown;
            EXPECT_FLOAT_EQ(part.width, byteWidth(part.text)) << shown;
            x += part.width;
            if (part.kind != Kind::Separator) {
                // The hidden part reports level 2, that of "doc", although it stands for "share"
                // as well.
                levels.push_back(part.level);
            }
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(levels, c.levels) << c.shown;
        EXPECT_LE(x, c.width) << c.shown;
    }
    // A hidden part goes back to the deepest folder it stands for.
    const auto parts = fitBreadcrumb({"/", "a", "b", "c", "d"}, 15, byteWidth);
    // The full path takes 17. With a and b hidden it is 1 + 3 + 3 + 3 + 1 + 3 + 1 = 15 and just
    // fits; b is at level 2.
    const auto hidden = std::find_if(parts.begin(), parts.end(),
                                     [](const BreadcrumbPart& p) { return p.kind == Kind::Hidden; });
    ASSERT_NE(hidden, parts.end());
    EXPECT_EQ(hidden->level, 2u);
}

// Drives one map through changes of a single argument at a time and reads the rectangles after
// each. A stale layout would show at once, as the expected position, label or share differs from
// the step before.
TEST(FolderMapCacheTest, LaysOutAgainOnlyWhenTheAreaScaleOrFigureChangesOrTheCacheIsCleared) {
    auto a = folder("a", 600), b = folder("b", 400);
    a->allocatedSize = 100;
    b->allocatedSize = 300;
    auto root = folder("root", 1000, {a, b});
    root->allocatedSize = 400;
    FolderMap map;
    map.update(*root, 0, 0, 1000, 100, SizeKind::Apparent, MapLayout::Strips, bytes);
    expectRectangle(map.rectangleOf(*a), {0, 0, 600, 100}, "a");
    ASSERT_EQ(map.rects().size(), 2u);

    map.update(*root, 10, 0, 1000, 100, SizeKind::Apparent, MapLayout::Strips, bytes);
    expectRectangle(map.rectangleOf(*a), {10, 0, 600, 100}, "a");
    EXPECT_EQ(map.rects()[0].x, 10);
    EXPECT_EQ(map.rects()[0].label, MapLabel::NameAndSize);

    // At scale 3 the name needs more than 180 x 60, which the tile has.
    map.update(*root, 10, 0, 1000, 100, SizeKind::Apparent, MapLayout::Strips, MapLabelMeasure{3, byteWidth});
    EXPECT_EQ(map.rects()[0].label, MapLabel::Name)
        << "labelled again at the new scale: 100 is not over 36 x 3";
    // b has 300 of the 400 bytes on disk, so it moves to the front with 750 of the 1000 pixels.
    map.update(*root, 10, 0, 1000, 100, SizeKind::OnDisk, MapLayout::Strips, bytes);
    expectRectangle(map.rectangleOf(*b), {10, 0, 750, 100}, "b on disk");

    // The update further down passes the same area, figure, style and scale as the last one. A
    // caller that shows another tree has to clear first, because none of those would tell the map
    // to lay out again.
    map.clear();
    EXPECT_TRUE(map.rects().empty());
    // A folder that is not in the layout gives an empty rectangle.
    EXPECT_EQ(map.rectangleOf(*a), MapRectangle{});
    auto c = folder("c", 10);
    auto other = folder("other", 10, {c});
    map.update(*other, 10, 0, 1000, 100, SizeKind::Apparent, MapLayout::Strips, bytes);
    expectRectangle(map.rectangleOf(*c), {10, 0, 1000, 100}, "c");
    ASSERT_EQ(map.rects().size(), 1u);
}

TEST(FolderMapCacheTest, TheHitTestAnswersFromTheRectanglesItPaintsWhateverElseLaysOutTheTree) {
    auto a = folder("a", 600), b = folder("b", 400);
    auto root = folder("root", 1000, {a, b});
    FolderMap shown;
    shown.update(*root, 0, 0, 1000, 100, SizeKind::Apparent, MapLayout::Strips, bytes);
    FolderMap elsewhere; // another layout of the same tree, in another area
    // The tall area stacks the tree, so b runs from y = 600 to 1000 here, while in the wide map it
    // runs from x = 600 to 1000. A point in one map's b lies outside the other map.
    elsewhere.update(*root, 0, 0, 100, 1000, SizeKind::Apparent, MapLayout::Strips, bytes);

    ASSERT_EQ(shown.rects().size(), 2u);
    ASSERT_NE(shown.tileAt(700, 50), nullptr);
    EXPECT_EQ(shown.tileAt(700, 50)->folder, b.get());
    EXPECT_EQ(shown.tileAt(50, 700), nullptr);
    ASSERT_NE(elsewhere.tileAt(50, 700), nullptr);
    EXPECT_EQ(elsewhere.tileAt(50, 700)->folder, b.get());
}

TEST(ViewCacheTest, TakingNewerResultsForgetsWhatWasKeptOfTheOlderOnes) {
    auto a = folder("a", 600);
    auto root = folder("root", 600, {a});
    ScanState scan;
    scan.publish(emptyCategoryRows(), {}, root);
    ViewCache views;
    const auto first = views.take(scan);
    EXPECT_EQ(first->root, root);
    // Fills the caches by hand, one after another, so that the second publish has something to
    // drop.
    views.map.update(*root, 0, 0, 100, 100, views.sizes, MapLayout::Strips, bytes);
    views.tree.listed = true;
    views.selectedFolder = a;
    ASSERT_EQ(views.orders.largestFirst(*root).size(), 1u);

    // No newer results, so take() returns the same object and leaves the caches alone.
    EXPECT_EQ(views.take(scan), first);
    EXPECT_EQ(views.map.rects().size(), 1u) << "the same results keep what was kept";
    EXPECT_TRUE(views.tree.listed);
    EXPECT_EQ(views.selectedFolder.lock(), a);

    auto other = folder("other", 5);
    scan.publish(emptyCategoryRows(), {}, other);
    const auto second = views.take(scan);
    EXPECT_EQ(second->root, other);
    EXPECT_EQ(views.generation, second->generation);
    EXPECT_TRUE(views.map.rects().empty());
    EXPECT_EQ(views.map.rectangleOf(*a), MapRectangle{});
    EXPECT_FALSE(views.tree.listed);
    // `a` is still owned by this test, so an expired pointer means that the selection was reset,
    // not that the folder died.
    EXPECT_TRUE(views.selectedFolder.expired()) << "the folder lives on, but in the older tree";
}

// Puts a slash after each name, so the root "/usr" and its "share" give "/usr/share/".
std::string joined(const std::vector<std::string>& names) {
    std::string all;
    for (const std::string& name : names) {
        all += name + "/";
    }
    return all;
}

TEST(ViewCacheZoomTest, ZoomingInOutAndToALevelFollowsTheSelectionBothWays) {
    auto doc = folder("doc", 100);
    auto share = folder("share", 300, {doc, folder("man", 200)});
    auto root = folder("/usr", 1000, {share, folder("lib", 700)});
    ScanState scan;
    scan.publish(emptyCategoryRows(), {}, root);
    ViewCache views;
    // take() has to come first: it brings in the root that the zoom starts from.
    views.take(scan);
    EXPECT_EQ(views.zoomed.lock(), root) << "the root before any zoom";
    EXPECT_EQ(joined(views.zoomedNames()), "/usr/");

    // Jumps two levels at once. The names are those of the whole path from the root, not of the
    // folders visited.
    views.zoomInto(*doc);
    EXPECT_EQ(views.zoomed.lock(), doc);
    EXPECT_EQ(joined(views.zoomedNames()), "/usr/share/doc/");
    EXPECT_EQ(views.selectedFolder.lock(), doc) << "the Folders tab selects what the map zooms into";

    views.zoomOut();
    EXPECT_EQ(views.zoomed.lock(), share);
    EXPECT_EQ(views.selectedFolder.lock(), share);
    // Levels count from the root at 0, as in the breadcrumb's parts.
    views.zoomToLevel(0);
    EXPECT_EQ(views.zoomed.lock(), root);
    views.zoomOut();
    EXPECT_EQ(views.zoomed.lock(), root) << "nothing above the root";

    views.select(share, noFile);
    EXPECT_EQ(views.zoomed.lock(), share) << "the map zooms into what the Folders tab selects";
}

// A running scan republishes its tree a few times a second, and a new scan
// may find the zoomed folder gone: the map shows the nearest folder above
// it that the tree holds.
TEST(ViewCacheZoomTest, AZoomedFolderGoneFromARepublishedTreeFallsBackToTheNearestFolderAboveIt) {
    // Makes new nodes on each call, so a folder can be found again in the next tree by its names
    // but not by its address. doc is the second child of share when it is there.
    const auto tree = [](bool withDoc) {
        std::vector<Node> inShare{folder("man", 200)};
        if (withDoc) {
            inShare.push_back(folder("doc", 100));
        }
        return folder("/usr", 1000, {folder("share", 300, inShare), folder("lib", 700)});
    };
    ScanState scan;
    ViewCache views;
    const Node first = tree(true);
    scan.publish(emptyCategoryRows(), {}, first);
    views.take(scan);
    views.zoomInto(*first->children[0]->children[1]);
    ASSERT_EQ(joined(views.zoomedNames()), "/usr/share/doc/");

    // A running scan's copy that has not reached it yet: the nearest above
    // it shows, and the zoom comes back when a copy has it again.
    scan.publishSoFar(emptyCategoryRows(), tree(false), 0, nullptr);
    // The partial tree lacks doc, and the map falls back to share without forgetting where it was.
    views.take(scan);
    EXPECT_EQ(joined(views.zoomedNames()), "/usr/share/");
    EXPECT_EQ(views.zoomed.lock()->name, "share");
    const Node again = tree(true);
    scan.publishSoFar(emptyCategoryRows(), again, 0, nullptr);
    views.take(scan);
    EXPECT_EQ(views.zoomed.lock(), again->children[0]->children[1]) << "the same folder in the new copy";

    // A finished tree without it: the nearest above it, for good.
    scan.publish(emptyCategoryRows(), {}, tree(false));
    views.take(scan);
    EXPECT_EQ(joined(views.zoomedNames()), "/usr/share/");
    // doc is back, yet the zoom stays at share: the finished tree before this one had settled it
    // there.
    scan.publish(emptyCategoryRows(), {}, tree(true));
    views.take(scan);
    EXPECT_EQ(joined(views.zoomedNames()), "/usr/share/");

    // Another scan's root: the map shows it whole.
    const Node other = folder("/home", 10, {folder("share", 10)});
    scan.publish(emptyCategoryRows(), {}, other);
    views.take(scan);
    EXPECT_EQ(views.zoomed.lock(), other);
    EXPECT_EQ(joined(views.zoomedNames()), "/home/");
}

TEST(ChildOrdersTest, LargestFirstWithoutTouchingTheStoredOrder) {
    auto root = folder("root", 6, {folder("one", 1), folder("three", 3), folder("two", 2)});
    ChildOrders orders;
    const auto& order = orders.largestFirst(*root);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ((*order[0])->name, "three");
    EXPECT_EQ((*order[1])->name, "two");
    EXPECT_EQ((*order[2])->name, "one");
    EXPECT_EQ(root->children[0]->name, "one");
    // The same address means that the kept order was returned again, not a fresh one.
    EXPECT_EQ(&orders.largestFirst(*root), &order) << "sorted once";
}

TEST(ChildOrdersTest, FoldersOfEqualSizeKeepTheWalkOrder) {
    auto root = folder("root", 6, {folder("b", 2), folder("big", 3), folder("a", 2), folder("c", 2)});
    std::string names;
    // Equal sizes stay as stored, b before a, where the squares layout would put them by name.
    for (const ChildRef child : childrenLargestFirst(*root)) {
        names += (*child)->name + " ";
    }
    EXPECT_EQ(names, "big b a c ");
}

} // namespace
