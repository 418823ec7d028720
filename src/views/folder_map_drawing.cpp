#include "imgui.h"
#include "views/folder_map.h"

#include <vector>

namespace {

constexpr MapColor border{20, 20, 30, 255};
constexpr ImU32 borderColor = IM_COL32(border.r, border.g, border.b, border.a);
constexpr ImU32 nameColor = IM_COL32(220, 220, 230, 255);
constexpr ImU32 sizeColor = IM_COL32(160, 165, 190, 255);

} // namespace

void drawFolderMap(const std::vector<MapRect>& rects, float mouseX, float mouseY, float scale) {
    const ImVec2 nameOffset(4 * scale, 4 * scale);
    const ImVec2 sizeOffset(4 * scale, 18 * scale);
    ImDrawList& drawList = *ImGui::GetWindowDrawList();
    const ImU32 background = ImGui::GetColorU32(ImGuiCol_ChildBg);
    const MapColor backgroundColor{static_cast<std::uint8_t>(background >> IM_COL32_R_SHIFT),
                                   static_cast<std::uint8_t>(background >> IM_COL32_G_SHIFT),
                                   static_cast<std::uint8_t>(background >> IM_COL32_B_SHIFT), 255};
    // What each rectangle shows as, over what lies under it.
    std::vector<MapColor> shown(rects.size());
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const MapRect& rect = rects[i];
        const ImVec2 min(rect.x, rect.y);
        const ImVec2 max(rect.x + rect.width, rect.y + rect.height);
        const bool hovered = mouseX >= min.x && mouseX <= max.x && mouseY >= min.y && mouseY <= max.y;
        const MapColor fill = folderFillColor(rect.category, hovered);
        const MapColor& under =
            rect.parent >= 0 ? shown[static_cast<std::size_t>(rect.parent)] : backgroundColor;
        shown[i] = opaqueOver(fill, under);
        if (mapShapeFor(rect.width, rect.height) == MapShape::Outline) {
            const MapColor mixed = outlineShapeColor(shown[i], border);
            drawList.AddRectFilled(min, max, IM_COL32(mixed.r, mixed.g, mixed.b, mixed.a), 0.0f, 0);
            continue;
        }
        // A rectangle's outline is what its folder's outline colour, painted
        // under the folder's inside, leaves showing; a folder of the top
        // level has only the pane under it.
        if (rect.parent < 0) {
            drawList.AddRectFilled(min, max, borderColor, 0.0f, 0);
        }
        const bool holdsOthers = i + 1 < rects.size() && rects[i + 1].parent == static_cast<int>(i);
        if (holdsOthers) {
            drawList.AddRectFilled(min + ImVec2(1, 1), max - ImVec2(1, 1), borderColor, 0.0f, 0);
        }
        const MapRectangle& own = rect.ownFill;
        if (own.width > 0 && own.height > 0) {
            drawList.AddRectFilled(ImVec2(own.x, own.y), ImVec2(own.x + own.width, own.y + own.height),
                                   IM_COL32(shown[i].r, shown[i].g, shown[i].b, shown[i].a), 0.0f, 0);
        }
        if (rect.label != MapLabel::None) {
            drawList.AddText(min + nameOffset, nameColor, rect.name.c_str(),
                             rect.name.c_str() + rect.name.size());
        }
        if (rect.label == MapLabel::NameAndSize) {
            drawList.AddText(min + sizeOffset, sizeColor, rect.size.c_str(),
                             rect.size.c_str() + rect.size.size());
        }
    }
}
