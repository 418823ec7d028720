#include "imgui.h"
#include "views/folder_map.h"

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
    for (const MapRect& rect : rects) {
        const ImVec2 min(rect.x, rect.y);
        const ImVec2 max(rect.x + rect.width, rect.y + rect.height);
        const bool hovered = mouseX >= min.x && mouseX <= max.x && mouseY >= min.y && mouseY <= max.y;
        const MapColor fill = folderFillColor(rect.category, hovered);
        const MapShape shape = mapShapeFor(rect.width, rect.height);
        if (shape == MapShape::Outline) {
            const MapColor mixed = outlineShapeColor(fill, border);
            drawList.AddRectFilled(min, max, IM_COL32(mixed.r, mixed.g, mixed.b, mixed.a), 0.0f, 0);
            continue;
        }
        const float rounding = shape == MapShape::Rounded ? 2.0f : 0.0f;
        drawList.AddRectFilled(min, max, IM_COL32(fill.r, fill.g, fill.b, fill.a), rounding, 0);
        drawList.AddRect(min, max, borderColor, rounding, 0, 1.0f);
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
