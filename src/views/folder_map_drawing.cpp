#include "app/format_size.h"
#include "imgui.h"
#include "views/folder_map.h"

namespace {

constexpr ImU32 borderColor = IM_COL32(20, 20, 30, 255);
constexpr ImU32 nameColor = IM_COL32(220, 220, 230, 255);
constexpr ImU32 sizeColor = IM_COL32(160, 165, 190, 255);

void drawChildren(ImDrawList& drawList, const FolderNode& node, float mouseX, float mouseY) {
    for (const auto& child : node.children) {
        if (child == nullptr || !isDrawnOnMap(*child)) {
            continue;
        }
        const ImVec2 min(child->mapX, child->mapY);
        const ImVec2 max(child->mapX + child->mapWidth, child->mapY + child->mapHeight);
        const MapColor fill =
            folderFillColor(dominantCategory(*child), mapRectContains(*child, mouseX, mouseY));
        drawList.AddRectFilled(min, max, IM_COL32(fill.r, fill.g, fill.b, fill.a), 2.0f, 0);
        drawList.AddRect(min, max, borderColor, 2.0f, 0, 1.0f);
        const MapLabel label = mapLabelFor(child->mapWidth, child->mapHeight);
        if (label != MapLabel::None) {
            const std::string name = mapLabelText(child->name);
            drawList.AddText(min + ImVec2(4, 4), nameColor, name.c_str(), name.c_str() + name.size());
        }
        if (label == MapLabel::NameAndSize) {
            const std::string size = formatSize(child->totalSize);
            drawList.AddText(min + ImVec2(4, 18), sizeColor, size.c_str(), size.c_str() + size.size());
        }
        if (!child->children.empty()) {
            drawChildren(drawList, *child, mouseX, mouseY);
        }
    }
}

} // namespace

void drawFolderMap(const FolderNode* node, float mouseX, float mouseY) {
    if (node == nullptr) {
        return;
    }
    drawChildren(*ImGui::GetWindowDrawList(), *node, mouseX, mouseY);
}
