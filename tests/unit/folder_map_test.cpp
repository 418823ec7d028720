#include "views/folder_map.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using Node = std::shared_ptr<FolderNode>;

Node folder(const std::string& name, std::uint64_t size, std::vector<Node> children = {}) {
    auto node = std::make_shared<FolderNode>();
    node->name = name;
    node->path = "/" + name;
    node->totalSize = size;
    node->categorySize[static_cast<int>(CategoryId::Other)] = size;
    node->children = std::move(children);
    for (const Node& child : node->children) {
        child->parent = node.get();
    }
    return node;
}

void layout(const Node& node, float x, float y, float width, float height) {
    ChildOrders orders;
    layoutFolderMap(node.get(), x, y, width, height, orders);
}

struct Rect {
    float x, y, width, height;
};

void expectRect(const Node& node, Rect want) {
    EXPECT_NEAR(node->mapX, want.x, 0.05) << node->name;
    EXPECT_NEAR(node->mapY, want.y, 0.05) << node->name;
    EXPECT_NEAR(node->mapWidth, want.width, 0.05) << node->name;
    EXPECT_NEAR(node->mapHeight, want.height, 0.05) << node->name;
}

void place(const Node& node, Rect r) {
    node->mapX = r.x;
    node->mapY = r.y;
    node->mapWidth = r.width;
    node->mapHeight = r.height;
}

TEST(FolderMapLayoutTest, WideAreaIsSlicedSideBySideLargestFirst) {
    auto small = folder("small", 100), big = folder("big", 600), middle = folder("middle", 300);
    auto root = folder("root", 1000, {small, big, middle});
    layout(root, 0, 0, 708, 672);
    expectRect(big, {0, 0, 424.8f, 672});
    expectRect(middle, {424.8f, 0, 212.4f, 672});
    expectRect(small, {637.2f, 0, 70.8f, 672});
    EXPECT_EQ(root->children[0], small) << "the stored order stays as the walk left it";
    expectRect(root, {0, 0, 0, 0});
}

TEST(FolderMapLayoutTest, TallAreaIsStacked) {
    auto small = folder("small", 100), big = folder("big", 600), middle = folder("middle", 300);
    auto root = folder("root", 1000, {small, big, middle});
    layout(root, 0, 0, 600, 700);
    expectRect(big, {0, 0, 600, 420});
    expectRect(middle, {0, 420, 600, 210});
    expectRect(small, {0, 630, 600, 70});
}

TEST(FolderMapLayoutTest, SquareAreaIsSlicedSideBySideFromTheCorner) {
    auto a = folder("a", 1), b = folder("b", 1);
    auto root = folder("root", 2, {a, b});
    layout(root, 10, 20, 300, 300);
    EXPECT_EQ(a->mapHeight, 300);
    EXPECT_EQ(b->mapHeight, 300);
    EXPECT_EQ(std::min(a->mapX, b->mapX), 10);
    EXPECT_EQ(std::max(a->mapX, b->mapX), 160);
    EXPECT_EQ(a->mapY, 20);
}

TEST(FolderMapLayoutTest, BytesOutsideTheSubfoldersLeaveTheFarEndUncovered) {
    auto a = folder("a", 700), b = folder("b", 300);
    auto root = folder("root", 1200, {a, b});
    layout(root, 0, 0, 708, 672);
    expectRect(a, {0, 0, 413, 672});
    expectRect(b, {413, 0, 177, 672});
    EXPECT_NEAR(708 - (b->mapX + b->mapWidth), 118, 0.05);
}

TEST(FolderMapLayoutTest, TinyShareIsRaisedToOneThousandth) {
    auto tiny = folder("tiny", 1), rest = folder("rest", 999999999);
    auto root = folder("root", 1000000000, {tiny, rest});
    layout(root, 0, 0, 1000, 500);
    EXPECT_FLOAT_EQ(tiny->mapWidth, 0.001f * 1000);
    EXPECT_FLOAT_EQ(tiny->mapX, rest->mapWidth);
}

TEST(FolderMapLayoutTest, EmptySubfolderGetsNoRectangleAndTakesNoRoom) {
    auto empty = folder("empty", 0), a = folder("a", 600), b = folder("b", 400);
    place(empty, {-7, -7, -7, -7});
    auto root = folder("root", 1000, {empty, a, b});
    layout(root, 0, 0, 1000, 100);
    expectRect(empty, {-7, -7, -7, -7});
    expectRect(a, {0, 0, 600, 100});
    expectRect(b, {600, 0, 400, 100});
}

TEST(FolderMapLayoutTest, DescentStopsAtFourPixels) {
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

TEST(FolderMapLayoutTest, NothingIsWrittenForAnEmptyOrChildlessNode) {
    auto child = folder("child", 0);
    place(child, {3, 3, 3, 3});
    auto zero = folder("zero", 0, {child});
    layout(zero, 0, 0, 100, 100);
    expectRect(child, {3, 3, 3, 3});
    ChildOrders orders;
    layoutFolderMap(nullptr, 0, 0, 100, 100, orders);
    auto leaf = folder("leaf", 5);
    layout(leaf, 0, 0, 100, 100);
    expectRect(leaf, {0, 0, 0, 0});
}

TEST(FolderMapHitTest, FindsTheDeepestFolderThroughTheFirstContainingChild) {
    auto inner = folder("inner", 1);
    auto a = folder("a", 1, {inner}), b = folder("b", 1);
    auto root = folder("root", 2, {a, b});
    place(a, {0, 0, 10, 10});
    place(inner, {2, 2, 4, 4});
    place(b, {10, 0, 10, 10});
    EXPECT_EQ(findFolderAt(root.get(), 3, 3), inner.get());
    EXPECT_EQ(findFolderAt(root.get(), 8, 8), a.get());
    EXPECT_EQ(findFolderAt(root.get(), 10, 5), a.get()) << "a shared edge belongs to the one stored first";
    EXPECT_EQ(findFolderAt(root.get(), 20, 10), b.get()) << "edges are included";
    EXPECT_EQ(findFolderAt(root.get(), 20.5f, 5), nullptr);
    EXPECT_EQ(findFolderAt(nullptr, 3, 3), nullptr);

    std::swap(root->children[0], root->children[1]);
    EXPECT_EQ(findFolderAt(root.get(), 10, 5), b.get());
}

TEST(FolderMapHitTest, RectanglesTooSmallToDrawStillCount) {
    auto sliver = folder("sliver", 1);
    auto root = folder("root", 1, {sliver});
    place(sliver, {5, 5, 1, 1});
    EXPECT_FALSE(isDrawnOnMap(*sliver));
    EXPECT_EQ(findFolderAt(root.get(), 5.5f, 5.5f), sliver.get());
}

TEST(FolderMapDrawTest, RectanglesFromTwoPixelsUpAreDrawn) {
    struct Case {
        float width, height;
        bool drawn;
    };
    for (const Case c : {Case{1.9f, 50, false}, Case{50, 1.9f, false}, Case{2, 2, true}, Case{2, 50, true}}) {
        FolderNode node;
        node.mapWidth = c.width;
        node.mapHeight = c.height;
        EXPECT_EQ(isDrawnOnMap(node), c.drawn) << c.width << " x " << c.height;
    }
}

TEST(FolderMapDrawTest, LabelNeedsMoreThan60By20AndTheSizeLineMoreThan36High) {
    struct Case {
        float width, height;
        MapLabel label;
    };
    for (const Case c : {Case{60, 100, MapLabel::None}, Case{61, 20, MapLabel::None},
                         Case{61, 20.5f, MapLabel::Name}, Case{61, 36, MapLabel::Name},
                         Case{61, 36.5f, MapLabel::NameAndSize}, Case{500, 500, MapLabel::NameAndSize}}) {
        EXPECT_EQ(mapLabelFor(c.width, c.height), c.label) << c.width << " x " << c.height;
    }
}

TEST(FolderMapDrawTest, LongNamesAreCutTo18BytesAndTwoDots) {
    EXPECT_EQ(mapLabelText("abcdefghijklmnopqrst"), "abcdefghijklmnopqrst");
    EXPECT_EQ(mapLabelText("abcdefghijklmnopqrstu"), "abcdefghijklmnopqr..");
    EXPECT_EQ(mapLabelText(""), "");
}

TEST(FolderMapDrawTest, DominantCategoryPrefersTheLowerIdOnTies) {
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

TEST(FolderMapDrawTest, FillColoursPlainAndHovered) {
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

TEST(FolderMapDrawTest, CollectsRectanglesInPaintingOrderSkippingSmallOnesWithTheirInsides) {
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
    const auto rects = collectMapRects(root.get());
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].x, 0);
    EXPECT_EQ(rects[0].category, CategoryId::Document);
    EXPECT_EQ(rects[0].label, MapLabel::NameAndSize);
    EXPECT_EQ(rects[0].name, "outer");
    EXPECT_EQ(rects[0].size, "1 B");
    EXPECT_EQ(rects[1].x, 1);
    EXPECT_EQ(rects[1].label, MapLabel::None);
    EXPECT_TRUE(collectMapRects(nullptr).empty());
}

TEST(FolderMapTest, LaysOutAgainOnlyWhenTheAreaOrTheTreeChanges) {
    auto a = folder("a", 600), b = folder("b", 400);
    auto root = folder("root", 1000, {a, b});
    FolderMap map;
    map.update(root, 0, 0, 1000, 100);
    expectRect(a, {0, 0, 600, 100});
    ASSERT_EQ(map.rects().size(), 2u);

    place(a, {-1, -1, -1, -1}); // only a new layout would write it again
    map.update(root, 0, 0, 1000, 100);
    expectRect(a, {-1, -1, -1, -1});

    map.update(root, 10, 0, 1000, 100);
    expectRect(a, {10, 0, 600, 100});
    EXPECT_EQ(map.rects()[0].x, 10);

    auto c = folder("c", 10);
    auto other = folder("other", 10, {c});
    map.update(other, 10, 0, 1000, 100);
    expectRect(c, {10, 0, 1000, 100});
    ASSERT_EQ(map.rects().size(), 1u);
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

} // namespace
