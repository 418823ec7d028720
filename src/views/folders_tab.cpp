#include "app/app_state.h"
#include "app/format_size.h"
#include "imgui.h"
#include "platform/shell.h"

#include <algorithm>

namespace {

constexpr ImVec4 headingColor{0.7f, 0.7f, 0.7f, 1.0f};
constexpr ImVec4 hintColor{0.5f, 0.5f, 0.5f, 1.0f};
constexpr ImVec4 treeSizeColor{0.6f, 0.8f, 0.6f, 1.0f};
constexpr ImVec4 barColor{0.25f, 0.55f, 0.95f, 0.80f};
constexpr std::size_t largestShown = 20;

std::vector<std::shared_ptr<FolderNode>> sortedChildren(const FolderNode& node) {
    auto children = node.children;
    std::sort(children.begin(), children.end(),
              [](const auto& a, const auto& b) { return a->totalSize > b->totalSize; });
    return children;
}

void drawFolderTreeNode(const std::shared_ptr<FolderNode>& node, std::weak_ptr<FolderNode>& selection) {
    if (node == nullptr) {
        return;
    }
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (selection.lock() == node) {
        flags |= ImGuiTreeNodeFlags_Selected;
    }
    if (node->children.empty()) {
        flags |= ImGuiTreeNodeFlags_Leaf;
    }
    const bool open = ImGui::TreeNodeEx(node->name.c_str(), flags);
    if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) {
        selection = node;
    }
    ImGui::SameLine(ImGui::GetContentRegionAvail().x - 80, -1);
    ImGui::TextColored(treeSizeColor, "%s", formatSize(node->totalSize).c_str());
    if (open) {
        for (const auto& child : sortedChildren(*node)) {
            drawFolderTreeNode(child, selection);
        }
        ImGui::TreePop();
    }
}

void drawFolderDetails(const FolderNode& folder) {
    ImGui::TextColored(headingColor, "FOLDER DETAILS");
    ImGui::Spacing();
    ImGui::Text("Path:        %s", folder.path.c_str());
    ImGui::Text("Size:        %s", formatSize(folder.totalSize).c_str());
    ImGui::Text("Files:       %zu", static_cast<std::size_t>(folder.fileCount));
    ImGui::Text("Subfolders:  %zu", folder.children.size());
    ImGui::Separator();
    ImGui::Spacing();
    ImGui::TextColored(headingColor, "LARGEST SUBFOLDERS");
    ImGui::Spacing();
    auto largest = sortedChildren(folder);
    largest.resize(std::min(largest.size(), largestShown));
    for (const auto& child : largest) {
        const float fraction = folder.totalSize > 0
                                   ? static_cast<float>(static_cast<double>(child->totalSize) /
                                                        static_cast<double>(folder.totalSize))
                                   : 0.0f;
        ImGui::Text("%s", child->name.c_str());
        ImGui::SameLine(ImGui::GetContentRegionAvail().x - 70, -1);
        ImGui::Text("%s", formatSize(child->totalSize).c_str());
        ImGui::PushStyleColor(ImGuiCol_PlotHistogram, barColor);
        ImGui::ProgressBar(fraction, ImVec2(-1, 6), "");
        ImGui::PopStyleColor(1);
    }
    ImGui::Spacing();
    if (ImGui::Button("Open in Explorer", ImVec2(160, 28))) {
        openFolderInExplorer(folder.path);
    }
}

} // namespace

void AppState::drawFoldersTab(float width, float height) {
    std::shared_ptr<FolderNode> root;
    {
        std::lock_guard lock(scan.resultsMutex);
        root = scan.root;
    }
    if (root == nullptr || root->totalSize == 0) {
        ImGui::TextColored(hintColor, "Start a scan from the Overview tab first.");
        return;
    }
    ImGui::BeginChild("##tree", ImVec2(width * 0.5f - 8, height - 8), ImGuiChildFlags_Borders, 0);
    ImGui::TextColored(headingColor, "FOLDER TREE");
    ImGui::Spacing();
    for (const auto& child : sortedChildren(*root)) {
        drawFolderTreeNode(child, selectedFolder);
    }
    ImGui::EndChild();

    ImGui::SameLine(0, 8);
    ImGui::BeginChild("##detail", ImVec2(0, height - 8), ImGuiChildFlags_Borders, 0);
    if (const auto selected = selectedFolder.lock()) {
        drawFolderDetails(*selected);
    } else {
        ImGui::TextColored(hintColor, "Select a folder from the tree to see details.");
    }
    ImGui::EndChild();
}
