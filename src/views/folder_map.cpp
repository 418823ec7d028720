#include "views/folder_map.h"

#include "common/format_size.h"
#include "common/text_shortening.h"
#include "common/utf8.h"

#include <algorithm>

namespace {

constexpr float descentLimit = 4;
constexpr float drawLimit = 2;
constexpr float roundedLimit = 12;
constexpr float fillLimit = 4;
constexpr float smallestFraction = 0.001f;
// The label's distance from the rectangle's left and right edges, at 100 %.
constexpr float labelMargin = 4;

std::uint8_t fillComponent(float component, bool hovered) {
    const int value = static_cast<int>(component * 255.0f);
    if (!hovered) {
        return static_cast<std::uint8_t>(value);
    }
    return static_cast<std::uint8_t>(std::min(static_cast<int>(static_cast<float>(value) * 1.3f), 255));
}

void collectChildRects(const FolderNode& node, int parent, const MapRectangles& rectangles,
                       const MapLabelMeasure& measure, std::vector<MapRect>& rects) {
    for (const auto& child : node.children) {
        if (child == nullptr) {
            continue;
        }
        const MapRectangle r = rectangles.of(*child);
        if (!isDrawnOnMap(r)) {
            continue;
        }
        const MapLabel label = mapLabelFor(r.width, r.height, measure.scale);
        rects.push_back(MapRect{
            r.x, r.y, r.width, r.height, dominantCategory(*child), label,
            label != MapLabel::None ? mapLabelText(child->name, r.width, measure) : std::string(),
            label == MapLabel::NameAndSize ? formatSize(sizeOf(*child, measure.sizes)) : std::string(),
            parent});
        collectChildRects(*child, static_cast<int>(rects.size()) - 1, rectangles, measure, rects);
    }
}

} // namespace

MapRectangle MapRectangles::of(const FolderNode& folder) const {
    const auto found = rectangles_.find(&folder);
    return found != rectangles_.end() ? found->second : MapRectangle{};
}

void layoutFolderMap(const FolderNode* node, float x, float y, float width, float height, ChildOrders& orders,
                     MapRectangles& rectangles) {
    const SizeKind kind = orders.sizeKind();
    if (node == nullptr || node->children.empty() || sizeOf(*node, kind) == 0) {
        return;
    }
    const bool sideBySide = width >= height;
    float cursorX = x;
    float cursorY = y;
    for (const ChildRef ref : orders.largestFirst(*node)) {
        const FolderNode* child = ref->get();
        if (sizeOf(*child, kind) == 0) {
            continue;
        }
        const float fraction = std::clamp(static_cast<float>(static_cast<double>(sizeOf(*child, kind)) /
                                                             static_cast<double>(sizeOf(*node, kind))),
                                          smallestFraction, 1.0f);
        const float childWidth = sideBySide ? fraction * width : width;
        const float childHeight = sideBySide ? height : fraction * height;
        rectangles.set(*child, MapRectangle{cursorX, cursorY, childWidth, childHeight});
        if (!child->children.empty() && childWidth > descentLimit && childHeight > descentLimit) {
            layoutFolderMap(child, cursorX + 1, cursorY + 1, childWidth - 2, childHeight - 2, orders,
                            rectangles);
        }
        if (sideBySide) {
            cursorX += childWidth;
        } else {
            cursorY += childHeight;
        }
    }
}

const FolderNode* findFolderAt(const FolderNode* node, float x, float y, const MapRectangles& rectangles) {
    const FolderNode* found = nullptr;
    while (node != nullptr) {
        const FolderNode* containing = nullptr;
        for (const auto& child : node->children) {
            if (child != nullptr && mapRectContains(rectangles.of(*child), x, y)) {
                containing = child.get();
                break;
            }
        }
        if (containing == nullptr) {
            break;
        }
        found = containing;
        node = containing;
    }
    return found;
}

bool mapRectContains(const MapRectangle& r, float x, float y) {
    return r.width > 0 && r.height > 0 && x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
}

bool isDrawnOnMap(const MapRectangle& r) {
    return r.width >= drawLimit && r.height >= drawLimit;
}

MapShape mapShapeFor(float width, float height) {
    if (width < fillLimit || height < fillLimit) {
        return MapShape::Outline;
    }
    return width >= roundedLimit && height >= roundedLimit ? MapShape::Rounded : MapShape::Square;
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

CategoryId dominantCategory(const FolderNode& node) {
    CategoryId dominant = CategoryId::Other;
    std::uint64_t best = 0;
    for (int i = 0; i < categoryCount; ++i) {
        if (node.categorySize[i] > best) {
            best = node.categorySize[i];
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

std::vector<MapRect> collectMapRects(const FolderNode* node, const MapRectangles& rectangles,
                                     const MapLabelMeasure& measure) {
    std::vector<MapRect> rects;
    if (node != nullptr) {
        collectChildRects(*node, -1, rectangles, measure, rects);
    }
    return rects;
}

void FolderMap::update(const FolderNode& root, float x, float y, float width, float height,
                       ChildOrders& orders, const MapLabelMeasure& measure) {
    const std::array<float, 5> areaAndScale{x, y, width, height, measure.scale};
    if (laidOut_ && areaAndScale == areaAndScale_) {
        return;
    }
    layoutFolderMap(&root, x, y, width, height, orders, rectangles_);
    rects_ = collectMapRects(&root, rectangles_, measure);
    areaAndScale_ = areaAndScale;
    laidOut_ = true;
}

void FolderMap::clear() {
    rectangles_.clear();
    rects_.clear();
    laidOut_ = false;
}
