/*
 * Draws the Overview tab: drive usage, scan controls and category totals in the left pane, the
 * folder map in the right. Both panes read the scan's published results through the view cache,
 * which holds the zoom, the size figure and the map's layout. Clicks change the cache or the scan,
 * and whatever is drawn after them reads the changed state. Raw pointers and references into the
 * folder tree are good only while the shared pointers taken here are held.
 */
#include "app/app_state.h"
#include "app/one_line_text.h"
#include "app/ui_colors.h"
#include "app/ui_scale.h"
#include "common/format_size.h"
#include "common/utf8.h"
#include "imgui.h"
#include "platform/shell.h"
#include "platform/volume.h"
#include "platform/wording.h"
#include "scan/totals.h"
#include "views/folder_map.h"
#include "views/folder_marks.h"
#include "views/item_menu_drawing.h"
#include "views/map_breadcrumb.h"
#include "views/overview_figures.h"
#include "views/scan_messages.h"
#include "views/size_switch.h"

#include <optional>

namespace {

constexpr ImVec4 scanningColor{1.00f, 0.80f, 0.00f, 1.00f};

// What the tile under the mouse shows: its folder's name, size and files, and
// why it counts less than it holds; or how many small folders it stands for.
void drawMapTooltip(const MapTile& tile) {
    // Tiles for a folder's own files and for its small folders carry the folder that holds them in
    // `folder`, so the counts must be checked first; only when both are 0 is `folder` the tile's
    // own.
    if (tile.files > 0) {
        ImGui::SetTooltip("%s in %s\n%s", ownFilesName(tile.files).c_str(),
                          printable(tile.folder->name).c_str(), formatSize(tile.size).c_str());
        return;
    }
    if (tile.smallFolders > 0) {
        ImGui::SetTooltip("%s in %s\n%s\nEach too small to draw on its own",
                          smallFoldersName(tile.smallFolders).c_str(), printable(tile.folder->name).c_str(),
                          formatSize(tile.size).c_str());
        return;
    }
    const FolderNode& folder = *tile.folder;
    const FolderMark mark = folderMarkOf(folder);
    const FolderMarkWords words = markWords(mark);
    std::string note;
    if (mark != FolderMark::None) {
        // The note brings its own line break, so a folder without a mark gets no blank third line.
        note.append("\n").append(words.mark).append(" ").append(words.why);
    }
    ImGui::SetTooltip("%s\n%s (%zu files)%s", printable(folder.name).c_str(), formatSize(tile.size).c_str(),
                      static_cast<std::size_t>(folder.fileCount), note.c_str());
}

// The line above the map: the folders from the scanned root down to the one
// the map shows, each but the last a link back to it.
void drawBreadcrumb(ViewCache& views, float width) {
    const std::vector<std::string>& names = views.zoomedNames();
    const std::vector<BreadcrumbPart> parts = fitBreadcrumb(names, width, textWidth);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float lineHeight = ImGui::GetTextLineHeight();
    // A click is noted here and carried out after the loop: zooming replaces the cache's zoomed
    // names, while the loop compares levels with the list the line was fitted to.
    std::optional<std::size_t> chosen;
    for (const BreadcrumbPart& part : parts) {
        const ImVec2 at(start.x + part.x, start.y);
        // With three names, levels 0 and 1 are links and level 2, the folder already shown, is
        // plain text. An ellipsis has the level of the deepest folder it hides, so clicking it
        // goes there.
        const bool link = part.kind != BreadcrumbPart::Kind::Separator && part.level + 1 < names.size();
        ImVec4 color = ImGui::GetStyleColorVec4(ImGuiCol_Text);
        if (part.kind == BreadcrumbPart::Kind::Separator) {
            color = toImVec4(hintColor);
        } else if (link) {
            ImGui::SetCursorScreenPos(at);
            // The level is unique among the links: the folder whose level an ellipsis carries is
            // itself hidden.
            ImGui::PushID(static_cast<int>(part.level));
            // Dear ImGui asserts that an invisible button has a size other than zero, so a part
            // without width still gets one pixel.
            if (ImGui::InvisibleButton("##crumb", ImVec2(std::max(part.width, 1.0f), lineHeight))) {
                chosen = part.level;
            }
            ImGui::PopID();
            const bool hovered = ImGui::IsItemHovered();
            color = ImGui::GetStyleColorVec4(hovered ? ImGuiCol_ButtonHovered : ImGuiCol_CheckMark);
            if (hovered) {
                ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x, at.y + lineHeight),
                                                    ImVec2(at.x + part.width, at.y + lineHeight),
                                                    ImGui::GetColorU32(color), 1.0f);
                ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
            }
        }
        // The button has moved the cursor on, so it is set back for the text to land on top of the
        // button.
        ImGui::SetCursorScreenPos(at);
        // Passed through "%s" because a folder's name may hold percent signs.
        ImGui::TextColored(color, "%s", part.text.c_str());
    }
    // Counted from the line's start, so what follows lands one line down whichever parts were
    // drawn, even none.
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + ImGui::GetTextLineHeightWithSpacing()));
    if (chosen) {
        views.zoomToLevel(*chosen);
    }
}

} // namespace

// What else can be scanned: a mounted volume from a list, or a folder from
// the desktop's chooser.
void AppState::drawScanChoices() {
    takeChosenFolder();
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    const float paneWidth = ImGui::GetContentRegionAvail().x;
    // Two buttons share the row: a pane of 208 with a gap of 8 gives 100 to the first, and the
    // second fills what is left.
    const float half = (paneWidth - gap) * 0.5f;
    if (ImGui::Button("Scan a Volume\xE2\x80\xA6", ImVec2(half, 0))) {
        ImGui::OpenPopup("##volumes", 0);
    }
    if (ImGui::BeginPopup("##volumes", 0)) {
        // Listed once as the popup appears, not in every frame it stays open.
        if (ImGui::IsWindowAppearing()) {
            volumes = listVolumes();
        }
        for (std::size_t i = 0; i < volumes.size(); ++i) {
            // Labels may repeat, so the row's index sets its id apart.
            ImGui::PushID(static_cast<int>(i));
            // The list is as wide as its longest entry, up to the pane's width.
            const OneLine label = oneLine(volumes[i].label, paneWidth, Keep::Start);
            if (ImGui::Selectable(label.shown.c_str(), volumes[i].path == scanRoot)) {
                scanFrom(volumes[i].path);
            }
            tooltipWhenCut(label, volumes[i].label);
            ImGui::PopID();
        }
        ImGui::EndPopup();
    }
    ImGui::SameLine(0, gap);
    // Disabled while a chooser is open, so this button cannot open a second one.
    ImGui::BeginDisabled(folderChooserOpen());
    if (ImGui::Button("Choose Folder\xE2\x80\xA6", ImVec2(-1, 0))) {
        openFolderChooser();
    }
    ImGui::EndDisabled();
}

// The left pane comes first, and its buttons can start a scan or change the size figure, so the
// right pane asks for the state again instead of relying on what the left one read. Each child
// window must be ended on every way out, the early return included.
void AppState::drawOverviewTab(float width, float height) {
    const float leftWidth = width * 0.38f;
    // The 16 cover the gap of 8 between the panes and 8 more at the end: at a scale of 1, a width
    // of 1000 gives 380 and 604.
    const float rightWidth = width - width * 0.38f - scaled(16);
    // Read once, so the running and the idle controls cannot both appear in one frame if the scan
    // ends while the pane is drawn.
    const bool scanRunning = scan.scanning;

    ImGui::BeginChild("##left", ImVec2(leftWidth, height - scaled(8)), ImGuiChildFlags_Borders, 0);
    ImGui::TextColored(toImVec4(paneHeadingColor), "STORAGE STATUS");
    ImGui::Spacing();
    ImGui::Text("Total:     %.2f GB", driveStatus.totalGb);
    ImGui::Text("Used:      %.2f GB", driveStatus.usedGb);
    ImGui::Text("Free:      %.2f GB", driveStatus.freeGb);
    ImGui::Spacing();
    ImGui::PushStyleColor(ImGuiCol_PlotHistogram, toImVec4(usageBarColor(driveStatus.usedPercent)));
    ImGui::ProgressBar(driveStatus.usedPercent / 100, ImVec2(-1, scaled(20)),
                       percentText(driveStatus.usedPercent).c_str());
    ImGui::PopStyleColor(1);
    ImGui::Separator();
    if (scanRunning) {
        ImGui::TextColored(scanningColor, "Scanning...");
        // One snapshot serves the status line, the file count and the bar.
        const ScanProgress scanned = scan.progress();
        drawOneLine("", scanned.statusText, ImGui::GetContentRegionAvail().x, Keep::End);
        ImGui::Text("Scanned: %zu files", static_cast<std::size_t>(scanned.filesScanned));
        if (isVolumeRoot(scanRoot)) {
            const float progress = scanProgressFraction(scanned.bytesScanned, driveStatus.usedGb);
            ImGui::ProgressBar(progress, ImVec2(-1, scaled(12)), percentText(progress * 100).c_str());
        } else {
            // A folder's share of its volume is not known before it is scanned:
            // a bar that moves, and the bytes counted so far.
            const std::string counted = formatSize(scanned.bytesScanned) + " counted";
            // A negative fraction makes Dear ImGui draw a bar without a known end, and the growing
            // time is what moves it.
            ImGui::ProgressBar(-static_cast<float>(ImGui::GetTime()), ImVec2(-1, scaled(12)),
                               counted.c_str());
        }
        if (ImGui::Button("Stop", ImVec2(-1, scaled(28)))) {
            scan.stopScan();
        }
    }
    // What a running scan has gathered so far, or what the last one found.
    std::shared_ptr<const ScanResults> results = views.take(scan);
    if (!scanRunning) {
        drawScanChoices();
        // A fixed id: the label carries a path, which may hold anything.
        const std::string label = scanButtonLabel(scanRoot, systemDrivePath()) + "###scan";
        if (ImGui::Button(label.c_str(), ImVec2(-1, scaled(36)))) {
            scanRootNotice.clear();
            scan.startScan(scanRoot);
        }
        // The button may show only the end of a long path, so hovering gives it whole. The system
        // drive has a label of the platform's own words and gets no tooltip.
        if (scanRoot != systemDrivePath() && ImGui::IsItemHovered()) {
            ImGui::SetTooltip("%s", printable(scanRoot).c_str());
        }
        // Asks the scan again instead of using `scanRunning`, since the button above may have
        // started one in this frame.
        if (const std::string_view note = partialResultsNote(scan.scanning, *results); !note.empty()) {
            drawHintLine(note);
        }
        if (!scanRootNotice.empty()) {
            ImGui::PushStyleColor(ImGuiCol_Text, toImVec4(hintColor));
            ImGui::TextWrapped("%s", scanRootNotice.c_str());
            ImGui::PopStyleColor(1);
        }
        if (const std::string status = scan.statusText(); isScanFailure(status)) {
            ImGui::PushStyleColor(ImGuiCol_Text, toImVec4(hintColor));
            ImGui::TextWrapped("%s", status.c_str());
            ImGui::PopStyleColor(1);
        }
    }
    // Kept apart from the byte total: a scan that found only empty files still gets its breakdown,
    // with every share at 0.
    bool anyFiles = false;
    std::uint64_t scannedBytes = 0;
    for (const auto& [id, stats] : results->categories) {
        anyFiles = anyFiles || stats.fileCount > 0;
        scannedBytes = addSaturating(scannedBytes, sizeOf(stats, views.sizes));
    }
    if (anyFiles) {
        ImGui::Spacing();
        ImGui::TextColored(toImVec4(paneHeadingColor), "CATEGORY BREAKDOWN");
        drawSizeSwitch(views);
        ImGui::Spacing();
        for (const auto& [id, stats] : results->categories) {
            if (stats.fileCount == 0) {
                continue;
            }
            const ImVec4 color = toImVec4(categoryColor(id));
            ImGui::TextColored(color, "?");
            ImGui::SameLine(0, -1);
            ImGui::Text("%s", stats.label.c_str());
            ImGui::Text("   %zu files - %s", static_cast<std::size_t>(stats.fileCount),
                        formatSize(sizeOf(stats, views.sizes)).c_str());
            ImGui::PushStyleColor(ImGuiCol_PlotHistogram, color);
            ImGui::ProgressBar(categoryShare(sizeOf(stats, views.sizes), scannedBytes), ImVec2(-1, scaled(8)),
                               "");
            ImGui::PopStyleColor(1);
            ImGui::Spacing();
        }
    }
    if (results->unreadableFolders > 0) {
        ImGui::TextColored(toImVec4(hintColor), "%llu %s could not be read",
                           static_cast<unsigned long long>(results->unreadableFolders),
                           results->unreadableFolders == 1 ? "folder" : "folders");
    }
    ImGui::EndChild();

    ImGui::SameLine(0, scaled(8));
    ImGui::BeginChild("##right", ImVec2(rightWidth, height - scaled(8)), ImGuiChildFlags_Borders, 0);
    ImGui::TextColored(toImVec4(paneHeadingColor), "FOLDER MAP");
    // The indexes follow the labels' order, 0 for strips and 1 for squares; -1 means no click and
    // leaves the layout alone.
    if (const int clicked = drawSwitch({"Strips", "Squares"}, mapLayout == MapLayout::Strips ? 0 : 1);
        clicked >= 0) {
        mapLayout = clicked == 0 ? MapLayout::Strips : MapLayout::Squares;
    }
    ImGui::Spacing();
    // Read again: results published while the left pane was drawn show at once.
    results = views.take(scan);
    // A plain pointer is enough here, because `results` keeps the tree alive to the end of the
    // function.
    const FolderNode* root = results->root.get();
    // A missing tree gets a hint whether or not a scan runs, so past this return `root` is not
    // null.
    if (const std::string_view hint = folderMapHint(scan.scanning, root); !hint.empty()) {
        drawHintLine(hint);
        ImGui::EndChild();
        return;
    }
    const float mapWidth = rightWidth - scaled(20);
    // Taken before the breadcrumb, whose height is then subtracted from the map's.
    const float top = ImGui::GetCursorPosY();
    // Drawn before the zoom is read below, so a click on a link already changes the map of this
    // frame.
    drawBreadcrumb(views, mapWidth);
    // Held for the frame: the map points into it.
    const std::shared_ptr<FolderNode> zoomed = views.zoomed.lock();
    // Without a zoomed folder, or when it is gone along with an older tree, the map shows the
    // root.
    const FolderNode& shown = zoomed ? *zoomed : *root;
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    // At a scale of 1, a height of 600 and a breadcrumb taking 20 leave the map 510.
    const ImVec2 area(mapWidth, height - scaled(70) - (ImGui::GetCursorPosY() - top));
    // Laid out before the mouse is tested, so the hit is looked up among the tiles drawn in this
    // frame.
    views.map.update(shown, corner.x, corner.y, area.x, area.y, views.sizes, mapLayout,
                     MapLabelMeasure{interfaceScale(), textWidth});
    const ImVec2 mouse = ImGui::GetMousePos();
    // The window does not count as hovered under an open popup, which keeps clicks in the menu
    // from reaching the map.
    const bool overMap = ImGui::IsWindowHovered() && mouse.x >= corner.x && mouse.y >= corner.y &&
                         mouse.x <= corner.x + area.x && mouse.y <= corner.y + area.y;
    const int hovered = overMap ? views.map.indexAt(mouse.x, mouse.y) : -1;
    drawFolderMap(views.map.rects(), hovered, interfaceScale());
    const MapTile* tile = hovered >= 0 ? &views.map.tiles()[static_cast<std::size_t>(hovered)] : nullptr;
    // The hint above looks only at the root's total size; the zoomed folder can still be empty by
    // the figure chosen.
    if (sizeOf(shown, views.sizes) == 0) {
        drawHintLine(nothingTakesSpaceText);
    }
    if (tile != nullptr) {
        drawMapTooltip(*tile);
    }
    // Dear ImGui reports the second press of a double click as a click too, so the double click is
    // asked for first inside.
    if (overMap && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
            // The first click zoomed, so the folder to open is the one it was on.
            if (!mapClickFolder.empty()) {
                openFolderInExplorer(mapClickFolder, handOffReport());
            }
        } else {
            // Kept as a path, not a pointer, since new results may replace the tree between the
            // two clicks. A click beside the tiles stores an empty path, and a double click there
            // opens nothing.
            mapClickFolder = tile != nullptr ? tile->folder->path() : std::string();
            // A tile of small folders or of files zooms into the folder that
            // holds them, which is no change when the map shows it already.
            if (tile != nullptr && tile->folder != &shown) {
                // This moves the zoom but leaves the laid-out tiles alone until the next update,
                // so `tile` can still be read below.
                views.zoomInto(*tile->folder);
            }
        }
    }
    // A tile of small folders stands for no single folder, so it gets no menu; a tile of files
    // offers the folder that holds them. Beside the tiles, the click zooms out one level.
    if (overMap && ImGui::IsMouseReleased(ImGuiMouseButton_Right)) {
        if (tile != nullptr && tile->smallFolders == 0) {
            // Kept in a member because the popup is drawn again in later frames, when the mouse
            // has left the tile.
            mapMenuItem = entryOf(*tile->folder, views.sizes);
            ImGui::OpenPopup("##tile");
        } else if (tile == nullptr) {
            views.zoomOut();
        }
    }
    // Key repeat is off, so holding the key goes up one level only; typing in a field or an open
    // popup keeps the key for itself.
    if (ImGui::IsKeyPressed(ImGuiKey_Backspace, false) && !ImGui::GetIO().WantTextInput &&
        !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup)) {
        views.zoomOut();
    }
    // Has to run under the same id stack as the OpenPopup above, so both stay inside this child
    // window.
    if (ImGui::BeginPopup("##tile")) {
        drawItemMenu(mapMenuItem, items, scan.scanning, [this] { return handOffReport(); });
        ImGui::EndPopup();
    }
    // Goes back to the map's corner and claims its whole area as one item, wherever a hint line
    // left the cursor, so the pane's content covers the map.
    ImGui::SetCursorScreenPos(corner);
    ImGui::Dummy(area);
    ImGui::EndChild();
}
