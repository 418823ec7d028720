#pragma once

#include "common/text_shortening.h"
#include "scan/scan_records.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The folder map: a slice-and-dice treemap of a published tree. The layout
// gives the tiles to paint, in painting order, and the painting and the hit
// test both read those same tiles.

struct MapRectangle {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const MapRectangle&) const = default;
};

// One rectangle of the map: a folder's, or one that stands for all the
// subfolders of a folder that are each too small to draw on their own.
struct MapTile {
    MapRectangle rectangle;
    // The folder the tile shows; for a tile of small folders, the folder that holds them.
    const FolderNode* folder = nullptr;
    // How many folders a tile of small folders stands for; 0 for a folder's own tile.
    std::uint64_t smallFolders = 0;
    std::uint64_t size = 0;                  // by the figure the map was laid out by
    CategoryId category = CategoryId::Other; // the dominant one
    int parent = -1;                         // the index of the tile it lies in, -1 for none
    std::size_t end = 0;                     // the index just past the tiles that lie in it
    // What shows the tile's own fill: the part inside its 1-pixel outline
    // that no tile inside it covers (where its subfolders leave room for
    // the folder's own files, or all of it when none lies in it).
    MapRectangle ownFill;
};
using MapTiles = std::vector<MapTile>;

// The tiles of the descendants of `node` in the area, in painting order:
// each folder before the tiles inside it. Each folder slices its rectangle
// side by side when it is at least as wide as high, else stacked, its
// subfolders largest first by the figure `kind` (equal ones in the walk's
// order), each in proportion to its size. The subfolders that would be under 2 pixels
// thick share one tile of small folders after them, drawn when it is 2
// pixels or more itself; a folder with no bytes takes no room. Subfolders
// of 4 pixels or less in either direction are not looked into.
MapTiles layoutFolderMap(const FolderNode* node, float x, float y, float width, float height, SizeKind kind);

// The tile under the point: the deepest one, found through the first
// containing tile at each level, or null. A loop, so no depth of tiles
// overflows the stack. Valid while the tiles are.
const MapTile* findTileAt(const MapTiles& tiles, float x, float y);

// Edges included. An empty rectangle (no width or no height) contains nothing.
bool mapRectContains(const MapRectangle& rectangle, float x, float y);

// What a tile of small folders is called on the map: "600 small folders".
std::string smallFoldersName(std::uint64_t count);

// The category holding most of the bytes of a folder's (or folders')
// category totals; ties go to the lower id, and no bytes at all is Other.
CategoryId dominantCategory(const std::array<std::uint64_t, categoryCount>& categorySize);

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
    std::string name;     // as mapLabelText writes it
    std::string size;     // formatted, when the label has a size line
    int parent = -1;      // the index of the rectangle it lies in, -1 for none
    MapRectangle ownFill; // as the tile's
};

// The rectangles that paint the tiles, one for each, in the same order and
// with the same parents. Only the names of rectangles with a label are measured.
std::vector<MapRect> collectMapRects(const MapTiles& tiles, const MapLabelMeasure& measure);

// How a rectangle is painted. Under software OpenGL the vertices, not the
// pixels, are most of a frame's cost, and the map has thousands of
// rectangles; so each is square, its 1-pixel outline is what its folder's
// outline colour, painted once under all the folder holds, leaves showing,
// and a rectangle with nothing inside it is one fill of four vertices. (The
// 2-pixel rounding of a rectangle's corners cost about a hundred vertices
// and could hardly be seen.) Under 4 pixels either way the outline covers
// nearly all of it, so one rectangle of the two colours mixed stands for both.
enum class MapShape { Filled, Outline };
MapShape mapShapeFor(float width, float height);

// The colour of a rectangle painted as MapShape::Outline: its fill and the
// outline's colour half and half, as opaque as the fill.
MapColor outlineShapeColor(const MapColor& fill, const MapColor& outline);

// What `fill` shows as, blended over the opaque colour `under`: opaque. A
// rectangle is painted in that colour, and only where its own fill shows,
// which looks as a translucent fill over its folder's does, with nothing to
// blend and no pixel painted twice: under software OpenGL, painting each
// level of a deep map over the one before cost more than the scan it shows.
MapColor opaqueOver(const MapColor& fill, const MapColor& under);

// Paints the rectangles into the current window's draw list, so the window
// clips them; those containing the mouse are brightened. The labels stand
// off the edges by margins that grow with the interface's scale.
void drawFolderMap(const std::vector<MapRect>& rects, float mouseX, float mouseY, float scale);

// The map of one published tree as the Overview shows it in every frame. The
// layout and its labels are a function of the tree, the area, the figure and
// the interface's scale alone, and a published tree never changes, so they
// are computed again only when one of the others changes; every frame still
// paints and hit-tests the same rectangles it would. The owner clears it
// before showing another tree, or when the font changes at the same scale.
// UI thread only.
class FolderMap {
  public:
    void update(const FolderNode& root, float x, float y, float width, float height, SizeKind kind,
                const MapLabelMeasure& measure);
    const MapTiles& tiles() const { return tiles_; }
    const std::vector<MapRect>& rects() const { return rects_; }
    const MapTile* tileAt(float x, float y) const { return findTileAt(tiles_, x, y); }
    // The folder's own tile's rectangle; the empty one when it has none.
    MapRectangle rectangleOf(const FolderNode& folder) const;
    void clear();

  private:
    MapTiles tiles_;
    std::array<float, 5> areaAndScale_{};
    SizeKind kind_ = SizeKind::Apparent;
    bool laidOut_ = false;
    std::vector<MapRect> rects_;
};
