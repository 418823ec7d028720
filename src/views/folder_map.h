#pragma once

#include "scan/scan_state.h"

#include <cstdint>
#include <string>
#include <vector>

// The folder map: a slice-and-dice treemap of a published tree, laid out,
// drawn and hit-tested afresh in every frame on the UI thread. Only the
// layout writes the nodes' map rectangles.

// A folder's children, largest first; the order of equal sizes is not defined.
std::vector<FolderNode*> childrenLargestFirst(const FolderNode& node);

// Places the descendants of `node` in the area; the node's own rectangle is
// not touched. Each folder slices its rectangle side by side when it is at
// least as wide as high, else stacked. Subfolders of 4 pixels or less in
// either direction keep the rectangles of their descendants from earlier
// passes.
void layoutFolderMap(FolderNode* node, float x, float y, float width, float height);

// Draws the descendants of `node` into the current window's draw list, each
// folder before its subfolders; rectangles under the mouse are brightened.
void drawFolderMap(const FolderNode* node, float mouseX, float mouseY);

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
