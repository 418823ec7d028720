#include "views/size_switch.h"

#include "imgui.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<const char*, SizeKind>, 2> choices{{
    {"Size", SizeKind::Apparent},
    {"On disk", SizeKind::OnDisk},
}};

} // namespace

bool drawSizeSwitch(ViewCache& views) {
    const SizeKind shown = views.sizes;
    const ImGuiStyle& style = ImGui::GetStyle();
    float width = 0;
    for (const auto& [label, kind] : choices) {
        width += ImGui::CalcTextSize(label).x + style.FramePadding.x * 2;
    }
    width += style.ItemInnerSpacing.x;
    ImGui::SameLine();
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - width);
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const auto& [label, kind] = choices[i];
        const bool chosen = shown == kind;
        ImGui::PushStyleColor(ImGuiCol_Button,
                              style.Colors[chosen ? ImGuiCol_ButtonActive : ImGuiCol_FrameBg]);
        if (ImGui::SmallButton(label)) {
            views.showSizes(kind);
        }
        ImGui::PopStyleColor(1);
        if (i + 1 < choices.size()) {
            ImGui::SameLine(0, style.ItemInnerSpacing.x);
        }
    }
    return views.sizes != shown;
}
