#include "app/app_state.h"
#include "app/one_line_text.h"
#include "app/ui_colors.h"
#include "app/ui_scale.h"
#include "common/format_size.h"
#include "common/utf8.h"
#include "imgui.h"
#include "platform/shell.h"
#include "platform/wording.h"
#include "views/folder_marks.h"
#include "views/item_menu_drawing.h"
#include "views/scan_messages.h"
#include "views/size_switch.h"
#include "views/tree_node_drawing.h"

#include <algorithm>

namespace {

constexpr ImVec4 treeSizeColor{0.6f, 0.8f, 0.6f, 1.0f};
constexpr ImVec4 barColor{0.25f, 0.55f, 0.95f, 0.80f};
constexpr std::size_t largestShown = 20;
// The room kept for the sizes at the right of the rows, at 100 %.
constexpr float treeSizeWidth = 80;
constexpr float detailsSizeWidth = 70;

// Whether the folder's row has nothing below it to open.
bool hasNothingBelow(const FolderNode& folder) {
    return folder.children.empty() && folder.files.empty();
}

void listFolderRow(FolderTree& tree, ChildOrders& orders, ChildRef folder, std::size_t parentRow,
                   ImGuiID parentId, bool openByDefault);

// Lists the rows of what `folder` holds, subfolders and files together,
// largest first (a folder before a file of the same size), and below each
// open subfolder its own. Each folder row's tree node id is its name hashed
// onto the id of the node above. Runs inside the tree pane, whose storage
// holds the open states.
void listRows(FolderTree& tree, ChildOrders& orders, ChildRef folder, std::size_t folderRow,
              ImGuiID folderId) {
    const FolderNode& parent = **folder;
    const SizeKind kind = orders.sizeKind();
    const std::vector<ChildRef>& subfolders = orders.largestFirst(parent);
    const std::vector<std::size_t>& files = orders.filesLargestFirst(parent);
    auto subfolder = subfolders.begin();
    auto file = files.begin();
    while (subfolder != subfolders.end() || file != files.end()) {
        if (file != files.end() && (subfolder == subfolders.end() ||
                                    sizeOf(parent.files.at(*file), kind) > sizeOf(***subfolder, kind))) {
            tree.rows.push_back(FolderTreeRow{folder, *file, 0, folderRow, true});
            ++file;
            continue;
        }
        listFolderRow(tree, orders, *subfolder++, folderRow, folderId, false);
    }
}

// Lists a folder's row and, when it is open, the rows below it.
void listFolderRow(FolderTree& tree, ChildOrders& orders, ChildRef folder, std::size_t parentRow,
                   ImGuiID parentId, bool openByDefault) {
    const ImGuiID id = treeNodeId((*folder)->name, parentId);
    const bool leaf = hasNothingBelow(**folder);
    const bool open = leaf || isTreeNodeOpen(id, openByDefault);
    tree.rows.push_back(FolderTreeRow{folder, noFile, id, parentRow, open});
    if (open && !leaf) {
        listRows(tree, orders, folder, tree.rows.size() - 1, id);
    }
}

// The root's row comes first and is open until it is closed.
void listAllRows(FolderTree& tree, ChildOrders& orders, ChildRef root) {
    tree.rows.clear();
    listFolderRow(tree, orders, root, noParentRow, currentTreeRootId(), true);
    tree.listed = true;
}

// Pushes the tree nodes above the row as if they had been drawn open just
// before it, so the row gets the same id, indent and depth as in a tree
// drawn whole. Returns how many were pushed.
int pushAncestors(const std::vector<FolderTreeRow>& rows, const FolderTreeRow& row) {
    std::vector<ImGuiID> chain;
    for (std::size_t above = row.parentRow; above != noParentRow; above = rows[above].parentRow) {
        chain.push_back(rows[above].id);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        pushOpenTreeNode(*it);
    }
    return static_cast<int>(chain.size());
}

// Where the sizes stand, one column at the right of the pane whatever a
// row's depth. Asked before a row's node is drawn: an open node indents
// what follows it.
float treeSizeStart() {
    return ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - scaled(treeSizeWidth);
}

// The width a row's name may take before its size.
float treeNameRoom(float sizeStart) {
    const float nameStart = ImGui::GetCursorPosX() + ImGui::GetTreeNodeToLabelSpacing();
    return sizeStart - nameStart - ImGui::GetStyle().ItemSpacing.x;
}

// The room a mark takes after a name, the space before it included; none
// for no mark.
float roomFor(const FolderMarkWords& mark) {
    return *mark.mark != '\0' ? textWidth(mark.mark) + ImGui::GetStyle().ItemSpacing.x : 0;
}

ShownEntry entryOfRow(const FolderNode& folder, std::size_t file, SizeKind sizes) {
    return file == noFile ? entryOf(folder, sizes) : entryOf(folder, folder.files.at(file), sizes);
}

// The menu of the row just drawn, which a right click on it opens, and the
// Menu key when it is selected; the right click selects it too.
void drawRowMenu(AppState& app, const std::shared_ptr<FolderNode>& folder, std::size_t file, bool selected) {
    if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) {
        app.views.select(folder, file);
    }
    if (selected && ImGui::IsKeyPressed(ImGuiKey_Menu, false)) {
        ImGui::OpenPopup(ImGui::GetItemID());
    }
    if (ImGui::BeginPopupContextItem()) {
        drawItemMenu(entryOfRow(*folder, file, app.views.sizes), app.items, app.scan.scanning,
                     [&app] { return app.handOffReport(); });
        ImGui::EndPopup();
    }
}

// Draws a folder's row; returns whether its node was opened or closed by this frame's click.
bool drawFolderRow(const FolderTreeRow& row, AppState& app) {
    ViewCache& views = app.views;
    const std::shared_ptr<FolderNode>& node = *row.folder;
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    const bool selected = views.selectedFile == noFile && views.selectedFolder.lock() == node;
    if (selected) {
        flags |= ImGuiTreeNodeFlags_Selected;
    }
    if (hasNothingBelow(*node)) {
        flags |= ImGuiTreeNodeFlags_Leaf;
    }
    if (row.parentRow == noParentRow) {
        flags |= ImGuiTreeNodeFlags_DefaultOpen;
    }
    const FolderMarkWords mark = markWords(folderMarkOf(*node));
    const float markRoom = roomFor(mark);
    const float sizeStart = treeSizeStart();
    const OneLine name = oneLine(node->name, treeNameRoom(sizeStart) - markRoom, Keep::Start);
    const bool open = drawTreeNode(row.id, flags, name.shown);
    if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
        views.select(node, noFile);
    }
    drawRowMenu(app, node, noFile, selected);
    if (markRoom > 0) {
        // The row spans the pane, so hovering the mark hovers the row too.
        if (ImGui::IsItemHovered()) {
            const std::string wholeName = name.cut ? printable(node->name) + "\n" : std::string();
            ImGui::SetTooltip("%s%s", wholeName.c_str(), mark.why);
        }
        ImGui::SameLine();
        ImGui::TextColored(toImVec4(hintColor), "%s", mark.mark);
    } else {
        tooltipWhenCut(name, node->name);
    }
    ImGui::SameLine(sizeStart, -1);
    ImGui::TextColored(treeSizeColor, "%s", formatSize(sizeOf(*node, views.sizes)).c_str());
    if (open) {
        ImGui::TreePop();
    }
    return open != row.open;
}

// Draws a file's row: a bullet where a folder has its arrow, never opened.
void drawFileRow(const FolderTreeRow& row, ImGuiID folderId, AppState& app) {
    ViewCache& views = app.views;
    const std::shared_ptr<FolderNode>& folder = *row.folder;
    const FileRecord file = folder->files.at(row.file);
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_Bullet |
                               ImGuiTreeNodeFlags_NoTreePushOnOpen | ImGuiTreeNodeFlags_SpanAvailWidth;
    const bool selected = views.selectedFile == row.file && views.selectedFolder.lock() == folder;
    if (selected) {
        flags |= ImGuiTreeNodeFlags_Selected;
    }
    const float sizeStart = treeSizeStart();
    const OneLine name = oneLine(file.name, treeNameRoom(sizeStart), Keep::Start);
    drawTreeNode(treeNodeId(file.name, folderId), flags, name.shown);
    if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
        views.select(folder, row.file);
    }
    drawRowMenu(app, folder, row.file, selected);
    tooltipWhenCut(name, file.name);
    ImGui::SameLine(sizeStart, -1);
    ImGui::TextColored(treeSizeColor, "%s", formatSize(sizeOf(file, views.sizes)).c_str());
}

// Draws one row; returns whether a folder's node was opened or closed by this frame's click.
bool drawTreeRow(const std::vector<FolderTreeRow>& rows, const FolderTreeRow& row, AppState& app) {
    if (row.file == noFile) {
        return drawFolderRow(row, app);
    }
    drawFileRow(row, rows[row.parentRow].id, app);
    return false;
}

// Draws the rows in view, largest first at every level; the rows out of
// view only take their room. A click that opens or closes a node lists the
// rows again at once, and the rows below it are drawn from the new list in
// the same frame.
void drawFolderTree(AppState& app, ChildRef root) {
    ViewCache& views = app.views;
    FolderTree& tree = views.tree;
    if (!tree.listed) {
        listAllRows(tree, views.orders, root);
    }
    const float rowHeight = ImGui::GetTextLineHeightWithSpacing();
    std::size_t first = 0;
    bool relisted = true;
    while (relisted && first < tree.rows.size()) {
        relisted = false;
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(tree.rows.size() - first), rowHeight);
        while (!relisted && clipper.Step()) {
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                const FolderTreeRow row = tree.rows[first + i];
                const int pushed = pushAncestors(tree.rows, row);
                const bool toggled = drawTreeRow(tree.rows, row, app);
                for (int k = 0; k < pushed; ++k) {
                    ImGui::TreePop();
                }
                if (toggled) {
                    listAllRows(tree, views.orders, root);
                    endClipperAfter(clipper, i); // this clipper ends here, below the toggled row
                    first += i + 1;
                    relisted = true;
                    break;
                }
            }
        }
        clipper.End();
    }
}

// Returns whether the folder is to be opened in the file manager.
bool drawFolderDetails(ChildOrders& orders, const FolderNode& folder) {
    const SizeKind kind = orders.sizeKind();
    ImGui::TextColored(toImVec4(paneHeadingColor), "FOLDER DETAILS");
    ImGui::Spacing();
    drawOneLine("Path:        ", folder.path(), ImGui::GetContentRegionAvail().x, Keep::End);
    ImGui::Text("Size:        %s", formatSize(folder.totalSize).c_str());
    ImGui::Text("On disk:     %s", formatSize(folder.allocatedSize).c_str());
    ImGui::Text("Files:       %zu", static_cast<std::size_t>(folder.fileCount));
    ImGui::Text("Subfolders:  %zu", folder.children.size());
    if (const FolderMark mark = folderMarkOf(folder); mark != FolderMark::None) {
        const FolderMarkWords words = markWords(mark);
        ImGui::TextColored(toImVec4(hintColor), "%s %s.", words.mark, words.why);
    }
    ImGui::Separator();
    ImGui::Spacing();
    ImGui::TextColored(toImVec4(paneHeadingColor), "LARGEST SUBFOLDERS");
    ImGui::Spacing();
    const std::vector<ChildRef>& order = orders.largestFirst(folder);
    const std::size_t shown = std::min(order.size(), largestShown);
    for (std::size_t i = 0; i < shown; ++i) {
        const FolderNode& child = **order[i];
        const float fraction = sizeOf(folder, kind) > 0
                                   ? static_cast<float>(static_cast<double>(sizeOf(child, kind)) /
                                                        static_cast<double>(sizeOf(folder, kind)))
                                   : 0.0f;
        const float sizeStart = ImGui::GetContentRegionAvail().x - scaled(detailsSizeWidth);
        const FolderMarkWords mark = markWords(folderMarkOf(child));
        const float markRoom = roomFor(mark);
        drawOneLine("", child.name,
                    sizeStart - ImGui::GetCursorPosX() - ImGui::GetStyle().ItemSpacing.x - markRoom,
                    Keep::Start);
        if (markRoom > 0) {
            ImGui::SameLine();
            ImGui::TextColored(toImVec4(hintColor), "%s", mark.mark);
            if (ImGui::IsItemHovered()) {
                ImGui::SetTooltip("%s", mark.why);
            }
        }
        ImGui::SameLine(sizeStart, -1);
        ImGui::Text("%s", formatSize(sizeOf(child, kind)).c_str());
        ImGui::PushStyleColor(ImGuiCol_PlotHistogram, barColor);
        ImGui::ProgressBar(fraction, ImVec2(-1, scaled(6)), "");
        ImGui::PopStyleColor(1);
    }
    ImGui::Spacing();
    return ImGui::Button(openInFileManagerText(), scaled(ImVec2(160, 28)));
}

// Returns whether the folder holding the file is to be opened in the file manager.
bool drawFileDetails(const FolderNode& folder, const FileRecord& file) {
    ImGui::TextColored(toImVec4(paneHeadingColor), "FILE DETAILS");
    ImGui::Spacing();
    drawOneLine("Path:        ", pathOfFile(folder, file.name), ImGui::GetContentRegionAvail().x, Keep::End);
    ImGui::Text("Size:        %s", formatSize(file.size).c_str());
    ImGui::Text("On disk:     %s", formatSize(file.allocated).c_str());
    ImGui::Text("Category:    %s", categoryLabel(file.category));
    ImGui::Separator();
    ImGui::Spacing();
    return ImGui::Button(openInFileManagerText(), scaled(ImVec2(160, 28)));
}

} // namespace

// The Delete key acts on the selected row, as long as nothing else (a text
// field, a menu) has the keyboard.
void AppState::takeDeleteKey() {
    const auto selected = views.selectedFolder.lock();
    if (!selected || ImGui::GetIO().WantTextInput || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopup) ||
        !ImGui::IsKeyPressed(ImGuiKey_Delete, false)) {
        return;
    }
    if (selected->parent == nullptr && views.selectedFile == noFile) {
        return; // the scanned folder itself is not removed from its own view
    }
    askToRemoveByKey(items, entryOfRow(*selected, views.selectedFile, views.sizes), scan.scanning);
}

void AppState::drawFoldersTab(float width, float height) {
    const std::shared_ptr<const ScanResults> results = views.take(scan);
    const FolderNode* root = results->root.get();
    float paneHeight = height - scaled(8);
    if (const std::string_view note = partialResultsNote(scan.scanning, *results); !note.empty()) {
        const float top = ImGui::GetCursorPosY();
        drawHintLine(note);
        paneHeight -= ImGui::GetCursorPosY() - top;
    }
    if (const std::string_view hint = folderTreeHint(scan.scanning, root); !hint.empty()) {
        drawHintLine(hint);
        return;
    }
    if (const std::string_view note = folderTreeNote(*root); !note.empty()) {
        const float top = ImGui::GetCursorPosY();
        drawHintLine(note);
        paneHeight -= ImGui::GetCursorPosY() - top;
    }
    ImGui::BeginChild("##tree", ImVec2(width * 0.5f - scaled(8), paneHeight), ImGuiChildFlags_Borders, 0);
    ImGui::TextColored(toImVec4(paneHeadingColor), "FOLDER TREE");
    drawSizeSwitch(views);
    ImGui::Spacing();
    drawFolderTree(*this, &results->root);
    ImGui::EndChild();

    takeDeleteKey();

    ImGui::SameLine(0, scaled(8));
    ImGui::BeginChild("##detail", ImVec2(0, paneHeight), ImGuiChildFlags_Borders, 0);
    if (const auto selected = views.selectedFolder.lock(); selected && views.selectedFile != noFile) {
        // A file is shown in the folder that holds it.
        if (drawFileDetails(*selected, selected->files.at(views.selectedFile))) {
            openFolderInExplorer(selected->path(), handOffReport());
        }
    } else if (selected) {
        if (drawFolderDetails(views.orders, *selected)) {
            openFolderInExplorer(selected->path(), handOffReport());
        }
    } else {
        ImGui::TextColored(toImVec4(hintColor), "Select a folder from the tree to see details.");
    }
    ImGui::EndChild();
}
