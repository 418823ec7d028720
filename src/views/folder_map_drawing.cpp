#include "imgui.h"
#include "views/folder_map.h"

#include <algorithm>
#include <vector>

namespace {

constexpr MapColor border{20, 20, 30, 255};
constexpr ImU32 borderColor = IM_COL32(border.r, border.g, border.b, border.a);
// The frames of the tile under the mouse and of each folder it lies in.
constexpr ImU32 hoveredFrameColor = IM_COL32(255, 255, 255, 255);
constexpr ImU32 ancestorFrameColor = IM_COL32(255, 225, 120, 255);

ImU32 toImU32(const MapColor& c) {
    return IM_COL32(c.r, c.g, c.b, c.a);
}

void fillRectangle(ImDrawList& drawList, const MapRectangle& r, ImU32 color) {
    if (r.width > 0 && r.height > 0) {
        drawList.AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), color, 0.0f, 0);
    }
}

void drawLabelText(ImDrawList& drawList, const MapPoint& at, ImU32 color, const std::string& text,
                   const ImVec4& clip) {
    drawList.AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(at.x, at.y), color, text.c_str(),
                     text.c_str() + text.size(), 0.0f, &clip);
}

} // namespace

void drawFolderMap(const std::vector<MapRect>& rects, int hovered, float scale) {
    ImDrawList& drawList = *ImGui::GetWindowDrawList();
    const ImU32 background = ImGui::GetColorU32(ImGuiCol_ChildBg);
    const MapColor backgroundColor{static_cast<std::uint8_t>(background >> IM_COL32_R_SHIFT),
                                   static_cast<std::uint8_t>(background >> IM_COL32_G_SHIFT),
                                   static_cast<std::uint8_t>(background >> IM_COL32_B_SHIFT), 255};
    // The tile under the mouse and the folders it lies in are brightened and framed.
    std::vector<bool> lit(rects.size(), false);
    for (int i = hovered; i >= 0 && static_cast<std::size_t>(i) < rects.size();
         i = rects[static_cast<std::size_t>(i)].parent) {
        lit[static_cast<std::size_t>(i)] = true;
    }
    // What each rectangle shows as, over what lies under it.
    std::vector<MapColor> shown(rects.size());
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const MapRect& rect = rects[i];
        const ImVec2 min(rect.x, rect.y);
        const ImVec2 max(rect.x + rect.width, rect.y + rect.height);
        const MapColor fill = folderFillColor(rect.category, lit[i]);
        const MapColor& under =
            rect.parent >= 0 ? shown[static_cast<std::size_t>(rect.parent)] : backgroundColor;
        shown[i] = opaqueOver(fill, under);
        if (mapShapeFor(rect.width, rect.height) == MapShape::Outline) {
            drawList.AddRectFilled(min, max, toImU32(outlineShapeColor(shown[i], border)), 0.0f, 0);
            continue;
        }
        // Only a rectangle of the top level is painted whole in the outline
        // colour. Whatever lies inside it paints only where its own fill and
        // header show, so the outlines of everything inside are what that
        // one paint leaves showing: each pixel is painted at most twice,
        // however deep the tree.
        if (rect.parent < 0) {
            drawList.AddRectFilled(min, max, borderColor, 0.0f, 0);
        }
        fillRectangle(drawList, rect.ownFill, toImU32(shown[i]));
        fillRectangle(drawList, rect.header, toImU32(shown[i]));
    }
    // Frames over the tiles, and labels over the frames, so nothing paints
    // over a label; each label is clipped to its own tile.
    const float frame = std::max(1.0f, scale);
    for (int i = hovered; i >= 0 && static_cast<std::size_t>(i) < rects.size();
         i = rects[static_cast<std::size_t>(i)].parent) {
        const MapRect& rect = rects[static_cast<std::size_t>(i)];
        const bool own = i == hovered;
        const float t = std::min({own ? 2 * frame : frame, rect.width * 0.5f, rect.height * 0.5f});
        const ImU32 color = own ? hoveredFrameColor : ancestorFrameColor;
        // Four square bars, not a stroked outline: no anti-aliased fringe to
        // blend, and the frame covers the tile's own outline exactly.
        const float left = rect.x, top = rect.y, right = rect.x + rect.width, bottom = rect.y + rect.height;
        drawList.AddRectFilled(ImVec2(left, top), ImVec2(right, top + t), color, 0.0f, 0);
        drawList.AddRectFilled(ImVec2(left, bottom - t), ImVec2(right, bottom), color, 0.0f, 0);
        drawList.AddRectFilled(ImVec2(left, top + t), ImVec2(left + t, bottom - t), color, 0.0f, 0);
        drawList.AddRectFilled(ImVec2(right - t, top + t), ImVec2(right, bottom - t), color, 0.0f, 0);
    }
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const MapRect& rect = rects[i];
        if (rect.label == MapLabel::None) {
            continue;
        }
        const MapRectangle& c = rect.labelClip;
        const ImVec4 clip(c.x, c.y, c.x + c.width, c.y + c.height);
        const MapColor text = labelColorOn(shown[i]);
        drawLabelText(drawList, rect.nameAt, toImU32(text), rect.name, clip);
        if (rect.label == MapLabel::NameAndSize) {
            drawLabelText(drawList, rect.sizeAt, IM_COL32(text.r, text.g, text.b, 190), rect.size, clip);
        }
    }
}
