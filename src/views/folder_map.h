#pragma once

#include "common/text_shortening.h"
#include "scan/scan_records.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The folder map: a treemap of a published tree, laid out in strips (slice
// and dice) or in squares (squarified). The layout gives the tiles to paint,
// in painting order, and the painting, the labels and the hit test all read
// those same tiles.

struct MapRectangle {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const MapRectangle&) const = default;
};

// How a folder's area is shared among what it holds. Strips slice it side
// by side or stacked, largest first, and keep each folder's place whatever
// its size; squares keep the tiles near square (Bruls, Huizing and van Wijk's
// squarified treemap), so a small folder is a block that can be pointed at
// and labelled rather than a sliver.
enum class MapLayout : std::uint8_t { Strips, Squares };

// One rectangle of the map: a folder's, one that stands for all the
// subfolders of a folder that are each too small to draw on their own, or
// one for the files a folder holds beside its subfolders.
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
    // that no tile inside it covers (what the tiles inside it leave at their
    // far end, or all of it when none lies in it).
    MapRectangle ownFill;
    // How many files a tile of a folder's own files stands for; 0 for the others.
    std::uint64_t files = 0;
    // The band along the top of a folder's inside that its tiles leave free
    // for its label; empty when it has none. Painted as its own fill.
    MapRectangle header;
};
using MapTiles = std::vector<MapTile>;

// The tiles of the descendants of `node` in the area, in painting order:
// each folder before the tiles inside it. Each tile's area is in proportion
// to its size by the figure `kind`.
//
// Strips: each folder slices its rectangle side by side when it is at least
// as wide as high, else stacked, its subfolders largest first (equal ones in
// the walk's order), then the tile of its small folders, then that of its
// own files. A subfolder under 4 pixels thick joins the small folders' tile.
//
// Squares: each folder's rectangle is filled row by row, each row along its
// shorter side, a row taking tiles while that makes its worst aspect ratio
// better; its subfolders, small folders' tile and own files' tile go largest
// first, equal subfolders by name, so the same tree always gets the same
// map. A subfolder under 64 square pixels joins the small folders' tile.
//
// In both, a tile of small folders or of own files is drawn when it is 2
// pixels thick or more (4 square pixels in squares); the own files of
// `node` itself, or of a folder with tiles inside it, get a tile ("N
// files"), so a folder of files alone is not blank. A folder with no bytes
// takes no room. Subfolders of 4 pixels or less in either direction are not
// looked into. A folder whose inside is at least 3 x `headerHeight` high
// and 4 x wide keeps a band of `headerHeight` along its top free for its
// label (none when 0).
MapTiles layoutFolderMap(const FolderNode* node, float x, float y, float width, float height, SizeKind kind,
                         MapLayout layout = MapLayout::Strips, float headerHeight = 0);

// The tile under the point: the deepest one, found through the first
// containing tile at each level, or null. A loop, so no depth of tiles
// overflows the stack. Valid while the tiles are.
const MapTile* findTileAt(const MapTiles& tiles, float x, float y);

// Edges included. An empty rectangle (no width or no height) contains nothing.
bool mapRectContains(const MapRectangle& rectangle, float x, float y);

// What a tile of small folders is called on the map: "600 small folders".
std::string smallFoldersName(std::uint64_t count);

// What a tile of a folder's own files is called on the map: "100000 files".
std::string ownFilesName(std::uint64_t count);

// What the tile is called on the map: its folder's name, or one of the two above.
std::string mapTileName(const MapTile& tile);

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

// What a tile with nothing inside it has room for at this interface scale.
MapLabel mapLabelFor(float width, float height, float scale);

// The name as the map writes it in a rectangle `width` wide: on one line, as
// printable() shows it, and its start only, ending in an ellipsis, when it
// does not fit between the label's margins.
std::string mapLabelText(const std::string& name, float width, const MapLabelMeasure& measure);

// The height of the band a folder with tiles inside it keeps for its label.
float mapHeaderHeight(float scale);

struct MapPoint {
    float x = 0, y = 0;
};

// Where a tile's label is written. Labels are drawn after every tile, each
// clipped to `clip`, a part of its own tile, so neither a neighbour nor a
// tile inside paints over it, and it never spills onto them.
struct MapLabelPlace {
    MapLabel label = MapLabel::None;
    std::string name; // as mapLabelText writes it
    std::string size; // formatted, when the label has one
    MapPoint nameAt, sizeAt;
    MapRectangle clip;
};

// Where the tile's label goes, if anywhere: a folder with tiles inside it
// writes its name, and its size after it when both fit, in its header band,
// and nothing when it has none (its tiles cover it); any other tile writes
// its name in its top left corner and its size on the line below, as much
// as mapLabelFor gives room for. Only a tile with a label has its name measured.
MapLabelPlace placeMapLabel(const MapTile& tile, bool holdsTiles, const MapLabelMeasure& measure);

// One rectangle the map paints, with all that painting it needs.
struct MapRect {
    float x, y, width, height;
    CategoryId category; // the dominant one
    MapLabel label;
    std::string name;     // as mapLabelText writes it
    std::string size;     // formatted, when the label has a size line
    int parent = -1;      // the index of the rectangle it lies in, -1 for none
    MapRectangle ownFill; // as the tile's
    MapRectangle header;  // as the tile's
    MapPoint nameAt, sizeAt;
    MapRectangle labelClip;
};

// The rectangles that paint the tiles, one for each, in the same order and
// with the same parents. Only the names of rectangles with a label are measured.
std::vector<MapRect> collectMapRects(const MapTiles& tiles, const MapLabelMeasure& measure);

// How a rectangle is painted. Under software OpenGL both the vertices and
// the pixels painted cost in every frame, and the map has thousands of
// rectangles nested many deep; so each is square, its 1-pixel outline is
// what the outline colour, painted once under each rectangle of the top
// level, leaves showing (no pixel is painted more than twice), and a
// rectangle with nothing inside it is one fill of four vertices. (The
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

// The colour a label is written in over a tile that shows as `shown`: dark
// on a light fill, light on a dark one, so it can be read on any category.
MapColor labelColorOn(const MapColor& shown);

// Paints the rectangles into the current window's draw list, so the window
// clips them. The one at index `hovered` (the tile under the mouse; -1 for
// none) and each it lies in are brightened and framed. The labels come last.
void drawFolderMap(const std::vector<MapRect>& rects, int hovered, float scale);

// The map of one published tree as the Overview shows it in every frame. The
// layout and its labels are a function of the tree, the area, the figure and
// the interface's scale alone, and a published tree never changes, so they
// are computed again only when one of the others changes; every frame still
// paints and hit-tests the same rectangles it would. `root` is the folder the
// map shows, the tree's root or the folder it is zoomed into. The owner clears it
// before showing another tree, or when the font changes at the same scale.
// UI thread only.
class FolderMap {
  public:
    void update(const FolderNode& root, float x, float y, float width, float height, SizeKind kind,
                MapLayout layout, const MapLabelMeasure& measure);
    const MapTiles& tiles() const { return tiles_; }
    const std::vector<MapRect>& rects() const { return rects_; }
    const MapTile* tileAt(float x, float y) const { return findTileAt(tiles_, x, y); }
    // The index of the tile under the point among tiles() and rects(); -1 for none.
    int indexAt(float x, float y) const;
    // The folder's own tile's rectangle; the empty one when it has none.
    MapRectangle rectangleOf(const FolderNode& folder) const;
    void clear();

  private:
    MapTiles tiles_;
    std::array<float, 5> areaAndScale_{};
    SizeKind kind_ = SizeKind::Apparent;
    MapLayout layout_ = MapLayout::Strips;
    const FolderNode* root_ = nullptr;
    bool laidOut_ = false;
    std::vector<MapRect> rects_;
};
