#pragma once

#include "common/text_shortening.h"
#include "scan/scan_records.h"
#include "views/child_order.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The folder map: a slice-and-dice treemap of a published tree. The layout
// writes the folders' rectangles into a store of its own, never into the
// tree, and the painting and the hit test both read that one store.

struct MapRectangle {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const MapRectangle&) const = default;
};

// Each folder's rectangle from the last layout that reached it. A folder no
// layout has reached yet has the empty rectangle at (0, 0).
class MapRectangles {
  public:
    MapRectangle of(const FolderNode& folder) const;
    void set(const FolderNode& folder, const MapRectangle& rectangle) { rectangles_[&folder] = rectangle; }
    void clear() { rectangles_.clear(); }

  private:
    std::unordered_map<const FolderNode*, MapRectangle> rectangles_;
};

// Places the descendants of `node` in the area, each in proportion to its
// size by the figure `orders` sort by; the node's own rectangle is not
// touched. Each folder slices its rectangle side by side when it is at
// least as wide as high, else stacked. Subfolders of 4 pixels or less in
// either direction keep the rectangles of their descendants from earlier
// passes. `orders` gives each folder's children largest first.
void layoutFolderMap(const FolderNode* node, float x, float y, float width, float height, ChildOrders& orders,
                     MapRectangles& rectangles);

// The deepest descendant of `node` under the point, found through the first
// containing child at each level, or null. A loop, so no depth of tree
// overflows the stack. Valid while the tree is.
const FolderNode* findFolderAt(const FolderNode* node, float x, float y, const MapRectangles& rectangles);

// Edges included. An empty rectangle (no width or no height), such as the one
// of every folder no layout reached, contains nothing.
bool mapRectContains(const MapRectangle& rectangle, float x, float y);

// Rectangles under 2 pixels in either direction are not drawn, nor anything inside them.
bool isDrawnOnMap(const MapRectangle& rectangle);

// The category holding most of the folder's bytes; ties go to the lower id,
// and a folder without bytes is Other.
CategoryId dominantCategory(const FolderNode& node);

struct MapColor {
    std::uint8_t r, g, b, a;
    bool operator==(const MapColor&) const = default;
};

// The fill of a folder of `category`, brightened and more opaque when hovered.
MapColor folderFillColor(CategoryId category, bool hovered);

enum class MapLabel { None, Name, NameAndSize };

// How the map's labels are measured: the interface's scale, by which the
// room a label needs and its distance from the rectangle's edges grow, and
// the width of a text in the font they are drawn in.
struct MapLabelMeasure {
    float scale = 1;
    TextWidth width;
    SizeKind sizes = SizeKind::Apparent; // the figure a label's size shows
};

// What a rectangle of this size has room for at this interface scale.
MapLabel mapLabelFor(float width, float height, float scale);

// The name as the map writes it in a rectangle `width` wide: on one line, as
// printable() shows it, and its start only, ending in an ellipsis, when it
// does not fit between the label's margins.
std::string mapLabelText(const std::string& name, float width, const MapLabelMeasure& measure);

// One rectangle the map paints, with all that painting it needs.
struct MapRect {
    float x, y, width, height;
    CategoryId category; // the dominant one
    MapLabel label;
    std::string name; // as mapLabelText writes it
    std::string size; // formatted, when the label has a size line
    int parent = -1;  // the index of the rectangle it lies in, -1 for none
};

// The rectangles that paint the descendants of `node`, in painting order: the
// children in stored order, each folder before its subfolders (and each
// naming its folder's rectangle as its parent), leaving out a
// rectangle under 2 pixels together with everything inside it. Only the
// names of rectangles with a label are measured.
std::vector<MapRect> collectMapRects(const FolderNode* node, const MapRectangles& rectangles,
                                     const MapLabelMeasure& measure);

// How a rectangle is painted. Rounded corners and an anti-aliased outline
// cost about a hundred vertices a rectangle, and the map has thousands. On a
// rectangle under a dozen pixels the 2-pixel rounding cannot be told apart,
// and a square fill under a square outline takes a dozen. Under 4 pixels
// either way the outline, a pixel inside each edge, covers nearly all of it,
// so one rectangle of the two colours mixed stands for both.
enum class MapShape { Rounded, Square, Outline };
MapShape mapShapeFor(float width, float height);

// The colour of a rectangle painted as MapShape::Outline: its fill and the
// outline's colour half and half, as opaque as the fill.
MapColor outlineShapeColor(const MapColor& fill, const MapColor& outline);

// What `fill` shows as, blended over the opaque colour `under`: opaque. A
// square rectangle is painted in that colour, its outline first and its fill
// inside it, which looks as a translucent fill under an outline does, with
// fewer triangles and nothing to blend.
MapColor opaqueOver(const MapColor& fill, const MapColor& under);

// Paints the rectangles into the current window's draw list, so the window
// clips them; those containing the mouse are brightened. The labels stand
// off the edges by margins that grow with the interface's scale.
void drawFolderMap(const std::vector<MapRect>& rects, float mouseX, float mouseY, float scale);

// The map of one published tree as the Overview shows it in every frame. The
// layout and its labels are a function of the tree, the area and the
// interface's scale alone, and a published tree never changes, so they are
// computed again only when the area or the scale changes; every frame still
// paints and hit-tests the same rectangles it would. The owner clears it
// before showing another tree, or when the font changes at the same scale.
// UI thread only.
class FolderMap {
  public:
    void update(const FolderNode& root, float x, float y, float width, float height, ChildOrders& orders,
                const MapLabelMeasure& measure);
    const std::vector<MapRect>& rects() const { return rects_; }
    const FolderNode* folderAt(const FolderNode& root, float x, float y) const {
        return findFolderAt(&root, x, y, rectangles_);
    }
    MapRectangle rectangleOf(const FolderNode& folder) const { return rectangles_.of(folder); }
    void clear();

  private:
    MapRectangles rectangles_;
    std::array<float, 5> areaAndScale_{};
    bool laidOut_ = false;
    std::vector<MapRect> rects_;
};
