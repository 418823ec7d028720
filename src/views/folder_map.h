#pragma once

#include "scan/scan_state.h"
#include "views/child_order.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The folder map: a slice-and-dice treemap of a published tree, drawn and
// hit-tested in every frame on the UI thread. Only the layout writes the
// nodes' map rectangles.

// Places the descendants of `node` in the area; the node's own rectangle is
// not touched. Each folder slices its rectangle side by side when it is at
// least as wide as high, else stacked. Subfolders of 4 pixels or less in
// either direction keep the rectangles of their descendants from earlier
// passes. `orders` gives each folder's children largest first.
void layoutFolderMap(FolderNode* node, float x, float y, float width, float height, ChildOrders& orders);

// The deepest descendant of `node` under the point, found through the first
// containing child at each level, or null. Valid while the tree is.
const FolderNode* findFolderAt(const FolderNode* node, float x, float y);

// Edges included.
bool mapRectContains(const FolderNode& node, float x, float y);

// Rectangles under 2 pixels in either direction are not drawn, nor anything inside them.
bool isDrawnOnMap(const FolderNode& node);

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

// What a rectangle of this size has room for.
MapLabel mapLabelFor(float width, float height);

// The name as the map writes it: at most 20 bytes.
std::string mapLabelText(const std::string& name);

// One rectangle the map paints, with all that painting it needs.
struct MapRect {
    float x, y, width, height;
    CategoryId category; // the dominant one
    MapLabel label;
    std::string name; // shortened
    std::string size; // formatted, when the label has a size line
};

// The rectangles that paint the descendants of `node`, in painting order: the
// children in stored order, each folder before its subfolders, leaving out a
// rectangle under 2 pixels together with everything inside it.
std::vector<MapRect> collectMapRects(const FolderNode* node);

// Paints the rectangles into the current window's draw list, so the window
// clips them; those containing the mouse are brightened.
void drawFolderMap(const std::vector<MapRect>& rects, float mouseX, float mouseY);

// The map of the published tree as the Overview shows it in every frame. The
// layout is a function of the tree and the area alone, and a published tree
// never changes, so it is computed again only when either changes; every
// frame still paints the same rectangles it would. UI thread only.
class FolderMap {
  public:
    void update(const std::shared_ptr<FolderNode>& root, float x, float y, float width, float height);
    const std::vector<MapRect>& rects() const { return rects_; }

  private:
    std::weak_ptr<FolderNode> tree_; // never keeps a released tree alive
    ChildOrders orders_;
    std::array<float, 4> area_{};
    bool laidOut_ = false;
    std::vector<MapRect> rects_;
};
