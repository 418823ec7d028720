/*
 * Draws the Large Files tab for one frame from a snapshot of the scan results. A note on partial
 * results may come first; then either a hint takes the table's place or the files are listed in
 * three columns. Each row can show its file in the file manager on a double click and opens the
 * shared item menu on a right click, which acts through `items`.
 */
#include "app/app_state.h"
#include "app/one_line_text.h"
#include "app/ui_colors.h"
#include "app/ui_scale.h"
#include "common/format_size.h"
#include "common/utf8.h"
#include "imgui.h"
#include "platform/shell.h"
#include "platform/wording.h"
#include "views/item_menu_drawing.h"
#include "views/large_files_rows.h"
#include "views/scan_messages.h"
#include "views/size_switch.h"

#include <cmath>

namespace {

constexpr ImVec4 pathColor{0.85f, 0.85f, 0.85f, 1.0f};
constexpr ImVec4 sizeColor{0.6f, 0.9f, 0.6f, 1.0f};

// Begins the three columns at their widths for this window width. Each column
// clips its cells to the width it had when the columns began, so when the
// widths change (the first frame, a resized window) the columns are begun once
// more at the new widths, and no cell is cut off in this frame.
void beginColumns(float width) {
    // If scaled(n) gives n, a width of 1000 makes columns of 740, 110 and 110, with 40 left over.
    const float widths[] = {width - scaled(260), scaled(110), scaled(110)};
    ImGui::Columns(3, "largecols", true);
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        // The width has to be read before it is set, or no change would ever show.
        changed = changed || std::abs(ImGui::GetColumnWidth(i) - widths[i]) > 0.5f;
        ImGui::SetColumnWidth(i, widths[i]);
    }
    if (changed) {
        ImGui::Columns(1, nullptr, true);
        ImGui::Columns(3, "largecols", true);
    }
}

} // namespace

void AppState::drawLargeFilesTab(float width, float height) {
    // Holding the pointer keeps these results alive for the whole frame; `files` below refers into
    // them.
    const std::shared_ptr<const ScanResults> results = views.take(scan);
    float tableHeight = height - scaled(50);
    if (const std::string_view note = partialResultsNote(scan.scanning, *results); !note.empty()) {
        const float top = ImGui::GetCursorPosY();
        drawHintLine(note);
        // The table gives up the height the note took, so the tab still fits its space.
        tableHeight -= ImGui::GetCursorPosY() - top;
    }
    if (const std::string_view hint = largeFilesHint(scan.scanning, *results, views.sizes); !hint.empty()) {
        drawHintLine(hint);
        // Drawn even without a table, so the user can switch back to the other size.
        drawSizeSwitch(views);
        return;
    }
    ImGui::TextColored(toImVec4(paneHeadingColor), "LARGE FILES (%zu found, 50 MB+)",
                       results->largeFilesBy(views.sizes).size());
    // A switch to a list of none shows its line from the next frame on.
    drawSizeSwitch(views);
    // Fetched after the switch is drawn, since a click on it changes which list applies.
    const std::vector<LargeFileEntry>& files = results->largeFilesBy(views.sizes);
    ImGui::Spacing();
    ImGui::BeginChild("##large", ImVec2(0, tableHeight), ImGuiChildFlags_Borders, 0);
    beginColumns(width);
    ImGui::TextColored(toImVec4(paneHeadingColor), "FILE PATH");
    ImGui::NextColumn();
    ImGui::TextColored(toImVec4(paneHeadingColor), "SIZE");
    ImGui::NextColumn();
    ImGui::TextColored(toImVec4(paneHeadingColor), "CATEGORY");
    ImGui::NextColumn();
    ImGui::Separator();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const LargeFileEntry& file = files[i];
        // Every row uses the popup name "##file", so the row's index is needed to tell the menus
        // apart.
        ImGui::PushID(static_cast<int>(i));
        const OneLine path = oneLine(file.path, ImGui::GetContentRegionAvail().x, Keep::End);
        ImGui::PushStyleColor(ImGuiCol_Text, pathColor);
        ImGui::TextUnformatted(path.shown.data(), path.shown.data() + path.shown.size());
        ImGui::PopStyleColor(1);
        if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
            selectFileInExplorer(file.path, handOffReport());
        }
        if (ImGui::IsItemHovered()) {
            ImGui::SetTooltip("%s\n%s", showInFileManagerHint(), printable(file.path).c_str());
        }
        if (ImGui::BeginPopupContextItem("##file")) {
            // A file the tree does not hold gets an entry with an empty place. whyWaiting then
            // disables the removals, while opening the file manager still works.
            const auto entry = results->root ? entryOfFile(*results->root, file, views.sizes) : std::nullopt;
            drawItemMenu(
                entry.value_or(ShownEntry{{}, file.path, ItemType::File, sizeOf(file, views.sizes), 1}),
                items, scan.scanning, [this] { return handOffReport(); });
            ImGui::EndPopup();
        }
        ImGui::PopID();
        ImGui::NextColumn();
        ImGui::TextColored(sizeColor, "%s", formatSize(sizeOf(file, views.sizes)).c_str());
        ImGui::NextColumn();
        const Rgba color = categoryColor(file.category);
        ImGui::TextColored(toImVec4(color), "%s", largeFileCategoryText(file.category));
        ImGui::NextColumn();
    }
    // Ends the columns before the child window they were begun in.
    ImGui::Columns(1, nullptr, true);
    ImGui::EndChild();
}
