#include "views/folder_map.h"

#include "common/format_size.h"
#include "common/text_shortening.h"
#include "common/utf8.h"
#include "scan/totals.h"

#include <algorithm>

namespace {

constexpr float descentLimit = 4;
constexpr float drawLimit = 2;
// A folder's tile thinner than this would be all outline, and a run of them
// one dark block; such folders are drawn together, in their small folders' tile.
constexpr float ownTileLimit = 4;
// In squares a tile's thickness is not known before its row is; one of
// this many square pixels is at least 4 thick up to an aspect ratio of 4.
constexpr double squareTileLimit = 64;
constexpr float fillLimit = 4;
// The label's distance from the rectangle's left and right edges, at 100 %.
constexpr float labelMargin = 4;
// The height of a line of the map's labels (the built-in font's), where the
// size line starts below a tile's top, and the height of a folder's header
// band, at 100 %.
constexpr float lineHeight = 13;
constexpr float sizeLineOffset = 18;
constexpr float headerHeight = 17;

std::uint8_t fillComponent(float component, bool hovered) {
    const int value = static_cast<int>(component * 255.0f);
    if (!hovered) {
        return static_cast<std::uint8_t>(value);
    }
    return static_cast<std::uint8_t>(std::min(static_cast<int>(static_cast<float>(value) * 1.3f), 255));
}

float shareOf(std::uint64_t part, std::uint64_t whole) {
    return std::min(static_cast<float>(static_cast<double>(part) / static_cast<double>(whole)), 1.0f);
}

// Where a tile goes in its folder's area: the strip from `cursor`, `extent`
// long in the direction of the slicing.
MapRectangle stripOf(const MapRectangle& area, bool sideBySide, float cursor, float extent) {
    return sideBySide ? MapRectangle{area.x + cursor, area.y, extent, area.height}
                      : MapRectangle{area.x, area.y + cursor, area.width, extent};
}

MapRectangle insideOutline(const MapRectangle& r) {
    return MapRectangle{r.x + 1, r.y + 1, r.width - 2, r.height - 2};
}

// Adds a tile with nothing inside it yet; returns its index.
std::size_t addTile(MapTiles& tiles, const MapRectangle& r, const FolderNode& folder,
                    std::uint64_t smallFolders, std::uint64_t size, CategoryId category, int parent) {
    tiles.push_back(MapTile{r, &folder, smallFolders, size, category, parent, tiles.size() + 1,
                            insideOutline(r), 0, MapRectangle{}});
    return tiles.size() - 1;
}

// What a folder's area is shared among: a subfolder, the folder's small
// subfolders together, or the folder's own files.
struct Piece {
    const FolderNode* folder; // the subfolder; for the other two, the folder that holds them
    std::uint64_t size;
    std::uint64_t smallFolders; // how many, for the small folders' piece
    std::uint64_t files;        // how many, for the own files' piece
    CategoryId category;
    bool subfolder() const { return smallFolders == 0 && files == 0; }
};

// Largest first; among equals, subfolders by name before the small folders
// and the files, so equal trees get equal maps.
bool placedBefore(const Piece& a, const Piece& b) {
    if (a.size != b.size) {
        return a.size > b.size;
    }
    if (a.subfolder() != b.subfolder()) {
        return a.subfolder();
    }
    if (a.subfolder()) {
        return a.folder->name < b.folder->name;
    }
    return a.smallFolders > b.smallFolders;
}

// What the layout carries from folder to folder: how it lays out, the tiles
// so far, and a stack of the pieces still to place, each folder's above its
// parent's.
struct Layout {
    SizeKind kind;
    MapLayout style;
    float headerHeight;
    MapTiles tiles;
    std::vector<Piece> toPlace;
};

MapRectangle placeChildren(const FolderNode& node, const MapRectangle& area, int parent, Layout& layout);

// Adds the piece's tile in `r` and, for a subfolder large enough, the tiles inside it.
void placePiece(const Piece& piece, const MapRectangle& r, int parent, Layout& layout) {
    const std::size_t index =
        addTile(layout.tiles, r, *piece.folder, piece.smallFolders, piece.size, piece.category, parent);
    layout.tiles[index].files = piece.files;
    const FolderNode& folder = *piece.folder;
    if (!piece.subfolder() || folder.children.empty() || r.width <= descentLimit ||
        r.height <= descentLimit) {
        return;
    }
    MapRectangle inside = insideOutline(r);
    const float band = layout.headerHeight;
    MapRectangle header;
    if (band > 0 && inside.height >= 3 * band && inside.width >= 4 * band) {
        header = MapRectangle{inside.x, inside.y, inside.width, band};
        inside.y += band;
        inside.height -= band;
    }
    const MapRectangle uncovered = placeChildren(folder, inside, static_cast<int>(index), layout);
    MapTile& tile = layout.tiles[index];
    tile.end = layout.tiles.size();
    tile.ownFill = uncovered;
    tile.header = header;
}

// The worst aspect ratio of a row of tiles of these areas (the largest and
// the smallest of them, and their sum) along a side `side` long.
double worstRatio(double largest, double smallest, double sum, double side) {
    const double side2 = side * side;
    const double sum2 = sum * sum;
    return std::max(side2 * largest / sum2, sum2 / (side2 * smallest));
}

// Fills `area` with the pieces from `first` to `last`, largest first, row
// by row along its shorter side; returns the part left uncovered.
MapRectangle placeInSquares(std::size_t first, std::size_t last, double pixelsPerByte,
                            const MapRectangle& area, int parent, Layout& layout) {
    MapRectangle rest = area;
    std::size_t next = first;
    while (next < last && rest.width > 0 && rest.height > 0) {
        const bool column = rest.width >= rest.height; // a row along the height, at the left
        const double side = column ? rest.height : rest.width;
        const auto areaOf = [&](std::size_t i) {
            return static_cast<double>(layout.toPlace[i].size) * pixelsPerByte;
        };
        const double largest = areaOf(next);
        double sum = largest;
        double worst = worstRatio(largest, largest, sum, side);
        std::size_t end = next + 1;
        for (; end < last; ++end) {
            const double with = worstRatio(largest, areaOf(end), sum + areaOf(end), side);
            if (with > worst) {
                break;
            }
            worst = with;
            sum += areaOf(end);
        }
        const float thickness = std::min(static_cast<float>(sum / side), column ? rest.width : rest.height);
        float along = 0;
        for (std::size_t i = next; i < end; ++i) {
            const float extent = static_cast<float>(areaOf(i) / sum * side);
            const MapRectangle r = column ? MapRectangle{rest.x, rest.y + along, thickness, extent}
                                          : MapRectangle{rest.x + along, rest.y, extent, thickness};
            const Piece piece = layout.toPlace[i];
            placePiece(piece, r, parent, layout);
            along += extent;
        }
        if (column) {
            rest.x += thickness;
            rest.width = std::max(rest.width - thickness, 0.0f);
        } else {
            rest.y += thickness;
            rest.height = std::max(rest.height - thickness, 0.0f);
        }
        next = end;
    }
    return rest;
}

// Places the pieces from `first` to `last` side by side or stacked, in
// their order; returns the part of the area they leave uncovered.
MapRectangle placeInStrips(std::size_t first, std::size_t last, std::uint64_t whole, const MapRectangle& area,
                           int parent, Layout& layout) {
    const bool sideBySide = area.width >= area.height;
    const float length = sideBySide ? area.width : area.height;
    float cursor = 0;
    for (std::size_t next = first; next < last; ++next) {
        const Piece piece = layout.toPlace[next];
        const float extent = shareOf(piece.size, whole) * length;
        placePiece(piece, stripOf(area, sideBySide, cursor, extent), parent, layout);
        cursor += extent;
    }
    return stripOf(area, sideBySide, cursor, std::max(length - cursor, 0.0f));
}

// Places the node's subfolders and own files in the area and returns the
// part of the area they leave uncovered.
MapRectangle placeChildren(const FolderNode& node, const MapRectangle& area, int parent, Layout& layout) {
    const std::uint64_t whole = sizeOf(node, layout.kind);
    if (whole == 0) {
        return area;
    }
    const bool squares = layout.style == MapLayout::Squares;
    const bool sideBySide = area.width >= area.height;
    const float length = sideBySide ? area.width : area.height;
    const double areaPixels = static_cast<double>(area.width) * static_cast<double>(area.height);
    const double pixelsPerByte = areaPixels / static_cast<double>(whole);
    const auto tooSmallAlone = [&](std::uint64_t size) {
        return squares ? static_cast<double>(size) * pixelsPerByte < squareTileLimit
                       : shareOf(size, whole) * length < ownTileLimit;
    };
    const auto drawable = [&](std::uint64_t size) {
        return squares ? static_cast<double>(size) * pixelsPerByte >= drawLimit * drawLimit
                       : shareOf(size, whole) * length >= drawLimit;
    };
    // Only the children thick enough to draw are sorted and placed; the
    // rest, often most of a large folder, are only added up.
    const std::size_t first = layout.toPlace.size();
    std::uint64_t count = 0;
    std::uint64_t size = 0;
    std::array<std::uint64_t, categoryCount> together{}; // what the small ones hold, for their colour
    std::uint64_t inSubfolders = 0;
    std::uint64_t filesInSubfolders = 0;
    std::array<std::uint64_t, categoryCount> subfolderCategories{};
    for (const auto& child : node.children) {
        if (child == nullptr) {
            continue;
        }
        inSubfolders = addSaturating(inSubfolders, sizeOf(*child, layout.kind));
        filesInSubfolders = addSaturating(filesInSubfolders, child->fileCount);
        for (int i = 0; i < categoryCount; ++i) {
            subfolderCategories[i] = addSaturating(subfolderCategories[i], child->categorySize[i]);
        }
        const std::uint64_t childSize = sizeOf(*child, layout.kind);
        if (childSize == 0) {
            continue;
        }
        if (!tooSmallAlone(childSize)) {
            layout.toPlace.push_back(
                Piece{child.get(), childSize, 0, 0, dominantCategory(child->categorySize)});
            continue;
        }
        ++count;
        size = addSaturating(size, childSize);
        for (int i = 0; i < categoryCount; ++i) {
            together[i] = addSaturating(together[i], child->categorySize[i]);
        }
    }
    if (!squares) {
        std::stable_sort(layout.toPlace.begin() + static_cast<std::ptrdiff_t>(first), layout.toPlace.end(),
                         [](const Piece& a, const Piece& b) { return a.size > b.size; });
    }
    if (count > 0 && drawable(size)) {
        layout.toPlace.push_back(Piece{&node, size, count, 0, dominantCategory(together)});
    }
    const std::uint64_t own = whole > inSubfolders ? whole - inSubfolders : 0;
    if (own > 0 && drawable(own)) {
        std::array<std::uint64_t, categoryCount> ownCategories{};
        for (int i = 0; i < categoryCount; ++i) {
            ownCategories[i] = node.categorySize[i] > subfolderCategories[i]
                                   ? node.categorySize[i] - subfolderCategories[i]
                                   : 0;
        }
        const std::uint64_t files =
            node.fileCount > filesInSubfolders ? node.fileCount - filesInSubfolders : 1;
        layout.toPlace.push_back(Piece{&node, own, 0, files, dominantCategory(ownCategories)});
    }
    const std::size_t last = layout.toPlace.size();
    MapRectangle uncovered;
    if (squares) {
        // The small folders and the files go among the others by size: a
        // large piece placed last would be left a sliver.
        std::sort(layout.toPlace.begin() + static_cast<std::ptrdiff_t>(first), layout.toPlace.end(),
                  placedBefore);
        uncovered = placeInSquares(first, last, pixelsPerByte, area, parent, layout);
    } else {
        uncovered = placeInStrips(first, last, whole, area, parent, layout);
    }
    layout.toPlace.resize(first);
    return uncovered;
}

} // namespace

MapTiles layoutFolderMap(const FolderNode* node, float x, float y, float width, float height, SizeKind kind,
                         MapLayout style, float headerHeight) {
    Layout layout{kind, style, headerHeight, {}, {}};
    if (node != nullptr && width >= drawLimit && height >= drawLimit) {
        placeChildren(*node, MapRectangle{x, y, width, height}, -1, layout);
    }
    return std::move(layout.tiles);
}

const MapTile* findTileAt(const MapTiles& tiles, float x, float y) {
    const MapTile* found = nullptr;
    std::size_t next = 0;
    std::size_t end = tiles.size();
    while (next < end) {
        const MapTile& tile = tiles[next];
        if (mapRectContains(tile.rectangle, x, y)) {
            found = &tile;
            end = tile.end;
            ++next;
        } else {
            next = tile.end;
        }
    }
    return found;
}

bool mapRectContains(const MapRectangle& r, float x, float y) {
    return r.width > 0 && r.height > 0 && x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
}

std::string smallFoldersName(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " small folder" : " small folders");
}

std::string ownFilesName(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

std::string mapTileName(const MapTile& tile) {
    if (tile.smallFolders > 0) {
        return smallFoldersName(tile.smallFolders);
    }
    if (tile.files > 0) {
        return ownFilesName(tile.files);
    }
    return tile.folder->name;
}

MapShape mapShapeFor(float width, float height) {
    return width < fillLimit || height < fillLimit ? MapShape::Outline : MapShape::Filled;
}

MapColor outlineShapeColor(const MapColor& fill, const MapColor& outline) {
    const auto half = [](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>((a + b + 1) / 2);
    };
    return MapColor{half(fill.r, outline.r), half(fill.g, outline.g), half(fill.b, outline.b), fill.a};
}

MapColor opaqueOver(const MapColor& fill, const MapColor& under) {
    const auto blend = [&fill](std::uint8_t top, std::uint8_t bottom) {
        return static_cast<std::uint8_t>((top * fill.a + bottom * (255 - fill.a) + 127) / 255);
    };
    return MapColor{blend(fill.r, under.r), blend(fill.g, under.g), blend(fill.b, under.b), 255};
}

CategoryId dominantCategory(const std::array<std::uint64_t, categoryCount>& categorySize) {
    CategoryId dominant = CategoryId::Other;
    std::uint64_t best = 0;
    for (int i = 0; i < categoryCount; ++i) {
        if (categorySize[i] > best) {
            best = categorySize[i];
            dominant = static_cast<CategoryId>(i);
        }
    }
    return dominant;
}

MapColor folderFillColor(CategoryId category, bool hovered) {
    const Rgba color = categoryColor(category);
    return MapColor{fillComponent(color.r, hovered), fillComponent(color.g, hovered),
                    fillComponent(color.b, hovered), static_cast<std::uint8_t>(hovered ? 220 : 180)};
}

MapLabel mapLabelFor(float width, float height, float scale) {
    if (width <= 60 * scale || height <= 20 * scale) {
        return MapLabel::None;
    }
    return height > 36 * scale ? MapLabel::NameAndSize : MapLabel::Name;
}

std::string mapLabelText(const std::string& name, float width, const MapLabelMeasure& measure) {
    return fitKeepingStart(printable(name), width - 2 * labelMargin * measure.scale, measure.width);
}

float mapHeaderHeight(float scale) {
    return headerHeight * scale;
}

MapLabelPlace placeMapLabel(const MapTile& tile, bool holdsTiles, const MapLabelMeasure& measure) {
    const float scale = measure.scale;
    const float margin = labelMargin * scale;
    MapLabelPlace place;
    const MapRectangle& r = tile.rectangle;
    if (holdsTiles) {
        const MapRectangle& band = tile.header;
        if (band.width <= 0 || band.height < lineHeight * scale) {
            return place;
        }
        place.clip = band;
        place.nameAt = MapPoint{band.x + margin, band.y + (band.height - lineHeight * scale) * 0.5f};
        const std::string name = printable(mapTileName(tile));
        const std::string size = formatSize(tile.size);
        const float room = band.width - 2 * margin;
        const float nameWidth = measure.width(name);
        const float sizeWidth = measure.width(size);
        const float gap = 2 * margin;
        if (nameWidth + gap + sizeWidth <= room) {
            place.label = MapLabel::NameAndSize;
            place.name = name;
            place.size = size;
            place.sizeAt = MapPoint{place.nameAt.x + nameWidth + gap, place.nameAt.y};
        } else {
            place.name = fitKeepingStart(name, room, measure.width);
            place.label = place.name.empty() ? MapLabel::None : MapLabel::Name;
        }
        return place;
    }
    place.label = mapLabelFor(r.width, r.height, scale);
    if (place.label == MapLabel::None) {
        return place;
    }
    place.clip = insideOutline(r);
    place.name = mapLabelText(mapTileName(tile), r.width, measure);
    place.nameAt = MapPoint{r.x + margin, r.y + margin};
    if (place.label == MapLabel::NameAndSize) {
        place.size = formatSize(tile.size);
        place.sizeAt = MapPoint{r.x + margin, r.y + sizeLineOffset * scale};
    }
    return place;
}

std::vector<MapRect> collectMapRects(const MapTiles& tiles, const MapLabelMeasure& measure) {
    std::vector<MapRect> rects;
    rects.reserve(tiles.size());
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const MapTile& tile = tiles[i];
        const MapRectangle& r = tile.rectangle;
        MapLabelPlace place = placeMapLabel(tile, tile.end > i + 1, measure);
        rects.push_back(MapRect{r.x, r.y, r.width, r.height, tile.category, place.label,
                                std::move(place.name), std::move(place.size), tile.parent, tile.ownFill,
                                tile.header, place.nameAt, place.sizeAt, place.clip});
    }
    return rects;
}

MapColor labelColorOn(const MapColor& shown) {
    // Rec. 601 luma, in thousandths.
    const int luma = shown.r * 299 + shown.g * 587 + shown.b * 114;
    return luma > 140 * 1000 ? MapColor{20, 20, 30, 255} : MapColor{235, 235, 240, 255};
}

void FolderMap::update(const FolderNode& root, float x, float y, float width, float height, SizeKind kind,
                       MapLayout layout, const MapLabelMeasure& measure) {
    const std::array<float, 5> areaAndScale{x, y, width, height, measure.scale};
    if (laidOut_ && areaAndScale == areaAndScale_ && kind == kind_ && layout == layout_ && &root == root_) {
        return;
    }
    kind_ = kind;
    layout_ = layout;
    root_ = &root;
    tiles_ = layoutFolderMap(&root, x, y, width, height, kind, layout, mapHeaderHeight(measure.scale));
    rects_ = collectMapRects(tiles_, measure);
    areaAndScale_ = areaAndScale;
    laidOut_ = true;
}

int FolderMap::indexAt(float x, float y) const {
    const MapTile* tile = tileAt(x, y);
    return tile != nullptr ? static_cast<int>(tile - tiles_.data()) : -1;
}

MapRectangle FolderMap::rectangleOf(const FolderNode& folder) const {
    const auto own = std::find_if(tiles_.begin(), tiles_.end(), [&folder](const MapTile& tile) {
        return tile.folder == &folder && tile.smallFolders == 0 && tile.files == 0;
    });
    return own != tiles_.end() ? own->rectangle : MapRectangle{};
}

void FolderMap::clear() {
    tiles_.clear();
    rects_.clear();
    laidOut_ = false;
    root_ = nullptr;
}
