#include "views/folder_map.h"
#include "views/view_cache.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using Node = std::shared_ptr<FolderNode>;

Node folder(const std::string& name, std::uint64_t size, std::vector<Node> children = {}) {
    auto node = std::make_shared<FolderNode>();
    node->name = name;
    node->totalSize = size;
    node->categorySize[static_cast<int>(CategoryId::Other)] = size;
    node->children = std::move(children);
    for (const Node& child : node->children) {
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

void expectRectangle(const MapRectangle& got, Rect want, const std::string& name) {
    EXPECT_NEAR(got.x, want.x, 0.05) << name;
    EXPECT_NEAR(got.y, want.y, 0.05) << name;
    EXPECT_NEAR(got.width, want.width, 0.05) << name;
    EXPECT_NEAR(got.height, want.height, 0.05) << name;
}

// One store of rectangles per test, laid out into and read from.
class FolderMapTest : public ::testing::Test {
  protected:
    void layout(const Node& node, float x, float y, float width, float height) {
        ChildOrders orders;
        layoutFolderMap(node.get(), x, y, width, height, orders, rects);
    }
    void expectRect(const Node& node, Rect want) { expectRectangle(rects.of(*node), want, node->name); }
    void place(const Node& node, Rect r) { rects.set(*node, r); }
    const FolderNode* hit(const Node& node, float x, float y) {
        return findFolderAt(node.get(), x, y, rects);
    }

    MapRectangles rects;
};
using FolderMapLayoutTest = FolderMapTest;
using FolderMapHitTest = FolderMapTest;
using FolderMapDrawTest = FolderMapTest;

TEST_F(FolderMapLayoutTest, WideAreaIsSlicedSideBySideLargestFirst) {
    auto small = folder("small", 100), big = folder("big", 600), middle = folder("middle", 300);
    auto root = folder("root", 1000, {small, big, middle});
    layout(root, 0, 0, 708, 672);
    expectRect(big, {0, 0, 424.8f, 672});
    expectRect(middle, {424.8f, 0, 212.4f, 672});
    expectRect(small, {637.2f, 0, 70.8f, 672});
    EXPECT_EQ(root->children[0], small) << "the stored order stays as the walk left it";
    expectRect(root, {0, 0, 0, 0});
}

TEST_F(FolderMapLayoutTest, OnDiskTheAreasAreSharesOfWhatTheFoldersTakeUpOnTheDisk) {
    auto sparse = folder("sparse", 900), dense = folder("dense", 100);
    sparse->allocatedSize = 100;
    dense->allocatedSize = 300;
    auto root = folder("root", 1000, {sparse, dense});
    root->allocatedSize = 400;
    ChildOrders orders;
    orders.sortBy(SizeKind::OnDisk);
    layoutFolderMap(root.get(), 0, 0, 800, 600, orders, rects);
    expectRect(dense, {0, 0, 600, 600});
    expectRect(sparse, {600, 0, 200, 600});
}

TEST_F(FolderMapLayoutTest, TallAreaIsStacked) {
    auto small = folder("small", 100), big = folder("big", 600), middle = folder("middle", 300);
    auto root = folder("root", 1000, {small, big, middle});
    layout(root, 0, 0, 600, 700);
    expectRect(big, {0, 0, 600, 420});
    expectRect(middle, {0, 420, 600, 210});
    expectRect(small, {0, 630, 600, 70});
}

TEST_F(FolderMapLayoutTest, SquareAreaIsSlicedSideBySideFromTheCorner) {
    auto a = folder("a", 1), b = folder("b", 1);
    auto root = folder("root", 2, {a, b});
    layout(root, 10, 20, 300, 300);
    const MapRectangle ra = rects.of(*a), rb = rects.of(*b);
    EXPECT_EQ(ra.height, 300);
    EXPECT_EQ(rb.height, 300);
    EXPECT_EQ(std::min(ra.x, rb.x), 10);
    EXPECT_EQ(std::max(ra.x, rb.x), 160);
    EXPECT_EQ(ra.y, 20);
}

TEST_F(FolderMapLayoutTest, BytesOutsideTheSubfoldersLeaveTheFarEndUncovered) {
    auto a = folder("a", 700), b = folder("b", 300);
    auto root = folder("root", 1200, {a, b});
    layout(root, 0, 0, 708, 672);
    expectRect(a, {0, 0, 413, 672});
    expectRect(b, {413, 0, 177, 672});
    EXPECT_NEAR(708 - (rects.of(*b).x + rects.of(*b).width), 118, 0.05);
}

TEST_F(FolderMapLayoutTest, TinyShareIsRaisedToOneThousandth) {
    auto tiny = folder("tiny", 1), rest = folder("rest", 999999999);
    auto root = folder("root", 1000000000, {tiny, rest});
    layout(root, 0, 0, 1000, 500);
    EXPECT_FLOAT_EQ(rects.of(*tiny).width, 0.001f * 1000);
    EXPECT_FLOAT_EQ(rects.of(*tiny).x, rects.of(*rest).width);
}

TEST_F(FolderMapLayoutTest, EmptySubfolderGetsNoRectangleAndTakesNoRoom) {
    auto empty = folder("empty", 0), a = folder("a", 600), b = folder("b", 400);
    place(empty, {-7, -7, -7, -7});
    auto root = folder("root", 1000, {empty, a, b});
    layout(root, 0, 0, 1000, 100);
    expectRect(empty, {-7, -7, -7, -7});
    expectRect(a, {0, 0, 600, 100});
    expectRect(b, {600, 0, 400, 100});
}

TEST_F(FolderMapLayoutTest, DescentStopsAtFourPixels) {
    // A child of a quarter of 16 pixels is exactly 4 wide; one of half of 9 is 4.5.
    auto grandchild = folder("grandchild", 10);
    place(grandchild, {-1, -1, -1, -1});
    auto narrow = folder("narrow", 10, {grandchild});
    auto root = folder("root", 40, {narrow, folder("rest", 30)});
    layout(root, 0, 0, 16, 10);
    expectRect(narrow, {12, 0, 4, 10});
    expectRect(grandchild, {-1, -1, -1, -1});

    auto inner = folder("inner", 10);
    auto wider = folder("wider", 10, {inner});
    auto other = folder("other", 20, {wider, folder("rest", 5)});
    layout(other, 0, 0, 9, 8);
    expectRect(wider, {0, 0, 4.5f, 8});
    expectRect(inner, {1, 1, 2.5f, 6});
}

TEST_F(FolderMapLayoutTest, NothingIsWrittenForAnEmptyOrChildlessNode) {
    auto child = folder("child", 0);
    place(child, {3, 3, 3, 3});
    auto zero = folder("zero", 0, {child});
    layout(zero, 0, 0, 100, 100);
    expectRect(child, {3, 3, 3, 3});
    ChildOrders orders;
    layoutFolderMap(nullptr, 0, 0, 100, 100, orders, rects);
    auto leaf = folder("leaf", 5);
    layout(leaf, 0, 0, 100, 100);
    expectRect(leaf, {0, 0, 0, 0});
}

TEST_F(FolderMapHitTest, FindsTheDeepestFolderThroughTheFirstContainingChild) {
    auto inner = folder("inner", 1);
    auto a = folder("a", 1, {inner}), b = folder("b", 1);
    auto root = folder("root", 2, {a, b});
    place(a, {0, 0, 10, 10});
    place(inner, {2, 2, 4, 4});
    place(b, {10, 0, 10, 10});
    EXPECT_EQ(hit(root, 3, 3), inner.get());
    EXPECT_EQ(hit(root, 8, 8), a.get());
    EXPECT_EQ(hit(root, 10, 5), a.get()) << "a shared edge belongs to the one stored first";
    EXPECT_EQ(hit(root, 20, 10), b.get()) << "edges are included";
    EXPECT_EQ(hit(root, 20.5f, 5), nullptr);
    EXPECT_EQ(findFolderAt(nullptr, 3, 3, rects), nullptr);

    std::swap(root->children[0], root->children[1]);
    EXPECT_EQ(hit(root, 10, 5), b.get());
}

TEST_F(FolderMapHitTest, FoldersTheLayoutSkippedAreNeverHitHoweverDeep) {
    // Empty folders get no rectangle, so they all sit at the empty one at
    // (0, 0); the point there belongs to the folder that was laid out.
    auto chainTop = folder("empty0", 0);
    FolderNode* bottom = chainTop.get();
    for (int depth = 1; depth < 100000; ++depth) {
        auto next = std::make_shared<FolderNode>();
        next->parent = bottom;
        bottom->children.push_back(next);
        bottom = next.get();
    }
    auto full = folder("full", 1000);
    auto root = folder("root", 1000, {chainTop, full});
    layout(root, 0, 0, 200, 100);
    EXPECT_EQ(hit(root, 0, 0), full.get());
    EXPECT_EQ(hit(root, 200, 100), full.get());

    struct Case {
        Rect rectangle;
        float x, y;
    };
    for (const Case& c : {Case{{0, 0, 0, 0}, 0, 0}, Case{{5, 5, 0, 10}, 5, 8}, Case{{5, 5, 10, 0}, 8, 5}}) {
        EXPECT_FALSE(mapRectContains(c.rectangle, c.x, c.y))
            << c.rectangle.width << " x " << c.rectangle.height;
    }
}

TEST_F(FolderMapHitTest, RectanglesTooSmallToDrawStillCount) {
    auto sliver = folder("sliver", 1);
    auto root = folder("root", 1, {sliver});
    place(sliver, {5, 5, 1, 1});
    EXPECT_FALSE(isDrawnOnMap(rects.of(*sliver)));
    EXPECT_EQ(hit(root, 5.5f, 5.5f), sliver.get());
}

TEST_F(FolderMapDrawTest, RectanglesFromTwoPixelsUpAreDrawn) {
    struct Case {
        float width, height;
        bool drawn;
    };
    for (const Case c : {Case{1.9f, 50, false}, Case{50, 1.9f, false}, Case{2, 2, true}, Case{2, 50, true}}) {
        EXPECT_EQ(isDrawnOnMap(MapRectangle{0, 0, c.width, c.height}), c.drawn)
            << c.width << " x " << c.height;
    }
}

TEST_F(FolderMapDrawTest, RoundedFromADozenPixelsEachWayAllOutlineUnderFour) {
    struct Case {
        float width, height;
        MapShape shape;
    };
    for (const Case c : {Case{2, 2, MapShape::Outline}, Case{3.9f, 400, MapShape::Outline},
                         Case{400, 3.9f, MapShape::Outline}, Case{4, 4, MapShape::Square},
                         Case{11.9f, 400, MapShape::Square}, Case{400, 11.9f, MapShape::Square},
                         Case{12, 12, MapShape::Rounded}, Case{400, 300, MapShape::Rounded}}) {
        EXPECT_EQ(mapShapeFor(c.width, c.height), c.shape) << c.width << " x " << c.height;
    }
}

TEST_F(FolderMapDrawTest, ARectangleAllOutlineMixesTheFillAndTheOutlineHalfAndHalf) {
    EXPECT_EQ(outlineShapeColor(MapColor{200, 100, 51, 180}, MapColor{20, 20, 30, 255}),
              (MapColor{110, 60, 41, 180}));
    EXPECT_EQ(outlineShapeColor(MapColor{255, 255, 255, 220}, MapColor{0, 0, 0, 255}),
              (MapColor{128, 128, 128, 220}));
}

TEST_F(FolderMapDrawTest, AnOpaqueColourShowsWhatATranslucentFillShowsOverIt) {
    struct Case {
        MapColor fill, under, shown;
    };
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
    for (const Case& c : {Case{{0, 5, 5, 0, 0}, CategoryId::Media}, Case{{0, 0, 0, 0, 0}, CategoryId::Other},
                          Case{{0, 0, 0, 0, 5}, CategoryId::Other}, Case{{1, 2, 3, 9, 4}, CategoryId::Junk},
                          Case{{7, 7, 7, 7, 7}, CategoryId::Application}}) {
        FolderNode node;
        node.categorySize = c.sizes;
        EXPECT_EQ(dominantCategory(node), c.want);
    }
}

TEST_F(FolderMapDrawTest, FillColoursPlainAndHovered) {
    struct Case {
        CategoryId category;
        MapColor plain, hovered;
    };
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

TEST_F(FolderMapDrawTest, CollectsRectanglesInPaintingOrderSkippingSmallOnesWithTheirInsides) {
    auto hiddenInside = folder("hiddenInside", 1);
    auto sliver = folder("sliver", 1, {hiddenInside});
    auto inner = folder("inner", 1);
    auto outer = folder("outer", 1, {inner});
    auto root = folder("root", 3, {outer, sliver});
    place(outer, {0, 0, 100, 50});
    place(inner, {1, 1, 2, 2});
    place(sliver, {100, 0, 1.9f, 50});
    place(hiddenInside, {100, 0, 50, 50});
    outer->categorySize = {0, 0, 9, 0, 0};
    int measured = 0;
    const MapLabelMeasure counting{1, [&measured](std::string_view text) {
                                       ++measured;
                                       return byteWidth(text);
                                   }};
    const auto painted = collectMapRects(root.get(), rects, counting);
    EXPECT_EQ(measured, 1) << "only the name of the one rectangle with a label";
    ASSERT_EQ(painted.size(), 2u);
    EXPECT_EQ(painted[0].x, 0);
    EXPECT_EQ(painted[0].category, CategoryId::Document);
    EXPECT_EQ(painted[0].label, MapLabel::NameAndSize);
    EXPECT_EQ(painted[0].name, "outer");
    EXPECT_EQ(painted[0].size, "1 B");
    EXPECT_EQ(painted[1].x, 1);
    EXPECT_EQ(painted[1].label, MapLabel::None);
    EXPECT_EQ(painted[0].parent, -1) << "a child of the root lies in no painted rectangle";
    EXPECT_EQ(painted[1].parent, 0) << "inner lies in outer";
    EXPECT_TRUE(collectMapRects(nullptr, rects, bytes).empty());
}

TEST(FolderMapCacheTest, LaysOutAgainOnlyWhenTheAreaChangesOrTheCacheIsCleared) {
    auto a = folder("a", 600), b = folder("b", 400);
    auto root = folder("root", 1000, {a, b});
    ChildOrders orders;
    FolderMap map;
    map.update(*root, 0, 0, 1000, 100, orders, bytes);
    expectRectangle(map.rectangleOf(*a), {0, 0, 600, 100}, "a");
    ASSERT_EQ(map.rects().size(), 2u);

    map.update(*root, 10, 0, 1000, 100, orders, bytes);
    expectRectangle(map.rectangleOf(*a), {10, 0, 600, 100}, "a");
    EXPECT_EQ(map.rects()[0].x, 10);
    EXPECT_EQ(map.rects()[0].label, MapLabel::NameAndSize);

    map.update(*root, 10, 0, 1000, 100, orders, MapLabelMeasure{3, byteWidth});
    EXPECT_EQ(map.rects()[0].label, MapLabel::Name)
        << "labelled again at the new scale: 100 is not over 36 x 3";

    map.clear();
    EXPECT_TRUE(map.rects().empty());
    EXPECT_EQ(map.rectangleOf(*a), MapRectangle{});
    auto c = folder("c", 10);
    auto other = folder("other", 10, {c});
    map.update(*other, 10, 0, 1000, 100, orders, bytes);
    expectRectangle(map.rectangleOf(*c), {10, 0, 1000, 100}, "c");
    ASSERT_EQ(map.rects().size(), 1u);
}

TEST(FolderMapCacheTest, TheHitTestAnswersFromTheRectanglesItPaintsWhateverElseLaysOutTheTree) {
    auto a = folder("a", 600), b = folder("b", 400);
    auto root = folder("root", 1000, {a, b});
    ChildOrders orders;
    FolderMap shown;
    shown.update(*root, 0, 0, 1000, 100, orders, bytes);
    FolderMap elsewhere; // another layout of the same tree, in another area
    elsewhere.update(*root, 0, 0, 100, 1000, orders, bytes);

    ASSERT_EQ(shown.rects().size(), 2u);
    EXPECT_EQ(shown.folderAt(*root, 700, 50), b.get());
    EXPECT_EQ(shown.folderAt(*root, 50, 700), nullptr);
    EXPECT_EQ(elsewhere.folderAt(*root, 50, 700), b.get());
}

TEST(ViewCacheTest, TakingNewerResultsForgetsWhatWasKeptOfTheOlderOnes) {
    auto a = folder("a", 600);
    auto root = folder("root", 600, {a});
    ScanState scan;
    scan.publish(emptyCategoryRows(), {}, root);
    ViewCache views;
    const auto first = views.take(scan);
    EXPECT_EQ(first->root, root);
    views.map.update(*root, 0, 0, 100, 100, views.orders, bytes);
    views.tree.listed = true;
    views.selectedFolder = a;
    ASSERT_EQ(views.orders.largestFirst(*root).size(), 1u);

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
    EXPECT_TRUE(views.selectedFolder.expired()) << "the folder lives on, but in the older tree";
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
    EXPECT_EQ(&orders.largestFirst(*root), &order) << "sorted once";
}

TEST(ChildOrdersTest, FoldersOfEqualSizeKeepTheWalkOrder) {
    auto root = folder("root", 6, {folder("b", 2), folder("big", 3), folder("a", 2), folder("c", 2)});
    std::string names;
    for (const ChildRef child : childrenLargestFirst(*root)) {
        names += (*child)->name + " ";
    }
    EXPECT_EQ(names, "big b a c ");
}

} // namespace
