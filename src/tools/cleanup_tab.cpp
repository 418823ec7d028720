#include "app/app_state.h"
#include "app/one_line_text.h"
#include "app/ui_colors.h"
#include "app/ui_scale.h"
#include "common/format_size.h"
#include "imgui.h"
#include "tools/junk_cleaner.h"

namespace {

constexpr ImVec4 nameColor{0.90f, 0.90f, 0.90f, 1.00f};
constexpr ImVec4 sizeColor{0.90f, 0.50f, 0.30f, 1.00f};
constexpr ImVec4 cleanButtonColor{0.70f, 0.20f, 0.15f, 1.00f};
constexpr ImVec2 cleanButtonSize{160, 28}; // at 100 %

const char* activityText(JunkActivity activity) {
    return activity == JunkActivity::Deleting ? "Deleting..." : "Measuring...";
}

void drawLocationRows(JunkCleaner& cleaner, float width) {
    // A tick changed while a job runs would not be the one it measured.
    const bool working = junkWorkRunning(cleaner);
    for (std::size_t i = 0; i < cleaner.junkLocations.size(); ++i) {
        const JunkLocation& location = cleaner.junkLocations[i];
        ImGui::PushID(static_cast<int>(i));
        bool ticked = cleaner.junkSelected[i] != 0;
        ImGui::BeginDisabled(working || location.refusal.has_value());
        if (ImGui::Checkbox("##sel", &ticked)) {
            cleaner.junkSelected[i] = ticked ? 1 : 0;
        }
        ImGui::EndDisabled();
        ImGui::PopID();
        ImGui::SameLine(0, -1);
        ImGui::TextColored(nameColor, "%s", location.name.c_str());
        ImGui::SameLine(width - scaled(200), -1);
        if (location.refusal) {
            ImGui::TextColored(toImVec4(hintColor), "-");
        } else if (location.activity == JunkActivity::Idle) {
            ImGui::TextColored(sizeColor, "%s", formatSize(location.size).c_str());
        } else {
            ImGui::TextColored(toImVec4(hintColor), "%s", activityText(location.activity));
        }
        drawOneLine("   ", location.path, ImGui::GetContentRegionAvail().x, Keep::End);
        if (location.refusal) {
            drawOneLine("   ", refusalText(*location.refusal, location.path),
                        ImGui::GetContentRegionAvail().x, Keep::Start, toImVec4(hintColor));
        }
        if (location.cleaned && location.activity == JunkActivity::Idle) {
            if (const std::string freed = freedSpaceText(location); !freed.empty()) {
                ImGui::TextColored(toImVec4(hintColor), "   %s", freed.c_str());
            }
            if (const std::string kept = keptEntriesText(location.kept); !kept.empty()) {
                ImGui::TextColored(toImVec4(hintColor), "   %s", kept.c_str());
            }
        }
        ImGui::Spacing();
    }
}

void drawConfirmation(JunkCleaner& cleaner, std::uint64_t total) {
    if (!ImGui::BeginPopupModal("Confirm", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        return;
    }
    ImGui::Text("All files in the selected folders will be permanently deleted!");
    // An em dash, spelled in UTF-8 as Dear ImGui reads text whatever the compiler's character set.
    ImGui::Text("Total: %s  \xE2\x80\x94  Are you sure?", formatSize(total).c_str());
    ImGui::Spacing();
    if (ImGui::Button("Yes, Delete", ImVec2(scaled(120), 0))) {
        cleanSelectedLocations(cleaner); // runs on after the modal has closed
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine(0, -1);
    if (ImGui::Button("Cancel", ImVec2(scaled(120), 0))) {
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

} // namespace

void AppState::drawCleanupTab(float width, float) {
    JunkCleaner& cleaner = junkCleaner;
    buildJunkLocations(cleaner);
    collectJunkWork(cleaner);
    measureJunkLocations(cleaner);

    ImGui::TextColored(toImVec4(paneHeadingColor), "JUNK FILE CLEANER");
    ImGui::Spacing();
    ImGui::TextWrapped("The locations below can be safely cleaned. Review your selections before deleting.");
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();

    // The list takes all the height above the footer (a separator, which
    // takes no height of its own in the layout, a spacing and the row of the
    // total and the button), so the tab fills the window exactly, however the
    // text above it wraps.
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    const float footerHeight = spacing + spacing + spacing + scaled(cleanButtonSize.y);
    ImGui::BeginChild("##junk", ImVec2(0, -footerHeight), ImGuiChildFlags_None, ImGuiWindowFlags_None);
    drawLocationRows(cleaner, width);
    ImGui::EndChild();
    ImGui::Separator();
    ImGui::Spacing();

    // Ticks made in this frame count already.
    const std::uint64_t total = selectedJunkBytes(cleaner);
    ImGui::Text("Space to free: %s", formatSize(total).c_str());
    ImGui::SameLine(0, -1);
    const bool disabled = !anyJunkSelected(cleaner) || junkWorkRunning(cleaner);
    if (disabled) {
        ImGui::BeginDisabled(true);
    }
    ImGui::PushStyleColor(ImGuiCol_Button, cleanButtonColor);
    if (ImGui::Button("Clean Selected", scaled(cleanButtonSize))) {
        // The confirmation opens once the ticked locations are measured
        // anew, so that it states what would be deleted now.
        cleanConfirmRequested = true;
        measureSelectedLocations(cleaner);
    }
    ImGui::PopStyleColor(1);
    if (disabled) {
        ImGui::EndDisabled();
    }

    if (cleanConfirmRequested && !junkWorkRunning(cleaner)) {
        ImGui::OpenPopup("Confirm", 0);
        cleanConfirmRequested = false;
    }
    drawConfirmation(cleaner, total);
}
