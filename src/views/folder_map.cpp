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
constexpr float fillLimit = 4;
// The label's distance from the rectangle's left and right edges, at 100 %.
constexpr float labelMargin = 4;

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
    tiles.push_back(
        MapTile{r, &folder, smallFolders, size, category, parent, tiles.size() + 1, insideOutline(r)});
    return tiles.size() - 1;
}

// What the layout carries from folder to folder: the figure it lays out by,
// the tiles so far, and a stack of the children still to place, each
// folder's above its parent's.
struct Layout {
    SizeKind kind;
    MapTiles tiles;
    std::vector<const FolderNode*> toPlace;
};

// Places the node's children in the area and returns the part of the area
// they leave uncovered.
MapRectangle placeChildren(const FolderNode& node, const MapRectangle& area, int parent, Layout& layout) {
    const std::uint64_t whole = sizeOf(node, layout.kind);
    if (node.children.empty() || whole == 0) {
        return area;
    }
    const bool sideBySide = area.width >= area.height;
    const float length = sideBySide ? area.width : area.height;
    const auto extentOf = [&](std::uint64_t size) { return shareOf(size, whole) * length; };
    // Only the children thick enough to draw are sorted and placed; the
    // rest, often most of a large folder, are only added up.
    const std::size_t first = layout.toPlace.size();
    std::uint64_t count = 0;
    std::uint64_t size = 0;
    std::array<std::uint64_t, categoryCount> together{}; // what the small ones hold, for their colour
    for (const auto& child : node.children) {
        const std::uint64_t childSize = child != nullptr ? sizeOf(*child, layout.kind) : 0;
        if (childSize == 0) {
            continue;
        }
        if (extentOf(childSize) >= ownTileLimit) {
            layout.toPlace.push_back(child.get());
            continue;
        }
        ++count;
        size = addSaturating(size, childSize);
        for (int i = 0; i < categoryCount; ++i) {
            together[i] = addSaturating(together[i], child->categorySize[i]);
        }
    }
    const auto kind = layout.kind;
    std::stable_sort(
        layout.toPlace.begin() + static_cast<std::ptrdiff_t>(first), layout.toPlace.end(),
        [kind](const FolderNode* a, const FolderNode* b) { return sizeOf(*a, kind) > sizeOf(*b, kind); });
    const std::size_t last = layout.toPlace.size();
    float cursor = 0;
    for (std::size_t next = first; next < last; ++next) {
        const FolderNode& child = *layout.toPlace[next];
        const std::uint64_t childSize = sizeOf(child, layout.kind);
        const float extent = extentOf(childSize);
        const MapRectangle r = stripOf(area, sideBySide, cursor, extent);
        const std::size_t index =
            addTile(layout.tiles, r, child, 0, childSize, dominantCategory(child.categorySize), parent);
        if (!child.children.empty() && r.width > descentLimit && r.height > descentLimit) {
            const MapRectangle uncovered =
                placeChildren(child, insideOutline(r), static_cast<int>(index), layout);
            layout.tiles[index].end = layout.tiles.size();
            layout.tiles[index].ownFill = uncovered;
        }
        cursor += extent;
    }
    layout.toPlace.resize(first);
    const float extent = extentOf(size);
    if (count > 0 && extent >= drawLimit) {
        addTile(layout.tiles, stripOf(area, sideBySide, cursor, extent), node, count, size,
                dominantCategory(together), parent);
        cursor += extent;
    }
    return stripOf(area, sideBySide, cursor, std::max(length - cursor, 0.0f));
}

} // namespace

MapTiles layoutFolderMap(const FolderNode* node, float x, float y, float width, float height, SizeKind kind) {
    Layout layout{kind, {}, {}};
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

std::vector<MapRect> collectMapRects(const MapTiles& tiles, const MapLabelMeasure& measure) {
    std::vector<MapRect> rects;
    rects.reserve(tiles.size());
    for (const MapTile& tile : tiles) {
        const MapRectangle& r = tile.rectangle;
        const MapLabel label = mapLabelFor(r.width, r.height, measure.scale);
        std::string name;
        if (label != MapLabel::None) {
            name =
                mapLabelText(tile.smallFolders > 0 ? smallFoldersName(tile.smallFolders) : tile.folder->name,
                             r.width, measure);
        }
        rects.push_back(MapRect{r.x, r.y, r.width, r.height, tile.category, label, std::move(name),
                                label == MapLabel::NameAndSize ? formatSize(tile.size) : std::string(),
                                tile.parent, tile.ownFill});
    }
    return rects;
}

void FolderMap::update(const FolderNode& root, float x, float y, float width, float height, SizeKind kind,
                       const MapLabelMeasure& measure) {
    const std::array<float, 5> areaAndScale{x, y, width, height, measure.scale};
    if (laidOut_ && areaAndScale == areaAndScale_ && kind == kind_) {
        return;
    }
    kind_ = kind;
    tiles_ = layoutFolderMap(&root, x, y, width, height, kind);
    rects_ = collectMapRects(tiles_, measure);
    areaAndScale_ = areaAndScale;
    laidOut_ = true;
}

MapRectangle FolderMap::rectangleOf(const FolderNode& folder) const {
    const auto own = std::find_if(tiles_.begin(), tiles_.end(), [&folder](const MapTile& tile) {
        return tile.folder == &folder && tile.smallFolders == 0;
    });
    return own != tiles_.end() ? own->rectangle : MapRectangle{};
}

void FolderMap::clear() {
    tiles_.clear();
    rects_.clear();
    laidOut_ = false;
}
