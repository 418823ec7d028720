#include "views/folder_map.h"

#include "app/format_size.h"
#include "views/text_shortening.h"

#include <algorithm>

namespace {

constexpr float descentLimit = 4;
constexpr float drawLimit = 2;
constexpr float smallestFraction = 0.001f;

std::uint8_t fillComponent(float component, bool hovered) {
    const int value = static_cast<int>(component * 255.0f);
    if (!hovered) {
        return static_cast<std::uint8_t>(value);
    }
    return static_cast<std::uint8_t>(std::min(static_cast<int>(static_cast<float>(value) * 1.3f), 255));
}

void collectChildRects(const FolderNode& node, std::vector<MapRect>& rects) {
    for (const auto& child : node.children) {
        if (child == nullptr || !isDrawnOnMap(*child)) {
            continue;
        }
        const MapLabel label = mapLabelFor(child->mapWidth, child->mapHeight);
        rects.push_back(
            MapRect{child->mapX, child->mapY, child->mapWidth, child->mapHeight, dominantCategory(*child),
                    label, label != MapLabel::None ? mapLabelText(child->name) : std::string(),
                    label == MapLabel::NameAndSize ? formatSize(child->totalSize) : std::string()});
        collectChildRects(*child, rects);
    }
}

} // namespace

void layoutFolderMap(FolderNode* node, float x, float y, float width, float height, ChildOrders& orders) {
    if (node == nullptr || node->children.empty() || node->totalSize == 0) {
        return;
    }
    const bool sideBySide = width >= height;
    float cursorX = x;
    float cursorY = y;
    for (const ChildRef ref : orders.largestFirst(*node)) {
        FolderNode* child = ref->get();
        if (child->totalSize == 0) {
            continue;
        }
        const float fraction = std::clamp(
            static_cast<float>(static_cast<double>(child->totalSize) / static_cast<double>(node->totalSize)),
            smallestFraction, 1.0f);
        const float childWidth = sideBySide ? fraction * width : width;
        const float childHeight = sideBySide ? height : fraction * height;
        child->mapX = cursorX;
        child->mapY = cursorY;
        child->mapWidth = childWidth;
        child->mapHeight = childHeight;
        if (!child->children.empty() && childWidth > descentLimit && childHeight > descentLimit) {
            layoutFolderMap(child, cursorX + 1, cursorY + 1, childWidth - 2, childHeight - 2, orders);
        }
        if (sideBySide) {
            cursorX += childWidth;
        } else {
            cursorY += childHeight;
        }
    }
}

const FolderNode* findFolderAt(const FolderNode* node, float x, float y) {
    if (node == nullptr) {
        return nullptr;
    }
    for (const auto& child : node->children) {
        if (child != nullptr && mapRectContains(*child, x, y)) {
            const FolderNode* deeper = findFolderAt(child.get(), x, y);
            return deeper != nullptr ? deeper : child.get();
        }
    }
    return nullptr;
}

bool mapRectContains(const FolderNode& node, float x, float y) {
    return x >= node.mapX && x <= node.mapX + node.mapWidth && y >= node.mapY &&
           y <= node.mapY + node.mapHeight;
}

bool isDrawnOnMap(const FolderNode& node) {
    return node.mapWidth >= drawLimit && node.mapHeight >= drawLimit;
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

MapLabel mapLabelFor(float width, float height) {
    if (width <= 60 || height <= 20) {
        return MapLabel::None;
    }
    return height > 36 ? MapLabel::NameAndSize : MapLabel::Name;
}

std::string mapLabelText(const std::string& name) {
    return shortenKeepingStart(name, 20);
}

std::vector<MapRect> collectMapRects(const FolderNode* node) {
    std::vector<MapRect> rects;
    if (node != nullptr) {
        collectChildRects(*node, rects);
    }
    return rects;
}

void FolderMap::update(const std::shared_ptr<FolderNode>& root, float x, float y, float width, float height) {
    const std::array<float, 4> area{x, y, width, height};
    if (tree_.lock() != root) {
        tree_ = root;
        orders_.clear();
        laidOut_ = false;
    }
    if (laidOut_ && area == area_) {
        return;
    }
    layoutFolderMap(root.get(), x, y, width, height, orders_);
    rects_ = collectMapRects(root.get());
    area_ = area;
    laidOut_ = true;
}
