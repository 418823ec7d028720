#include "views/item_menu_drawing.h"

#include "common/utf8.h"
#include "imgui.h"
#include "platform/shell.h"
#include "platform/wording.h"

void drawItemMenu(const std::string& path, ItemKind kind, const std::function<HandOffFailed()>& handOff) {
    if (ImGui::MenuItem(openInFileManagerText())) {
        if (kind == ItemKind::Folder) {
            openFolderInExplorer(path, handOff());
        } else {
            selectFileInExplorer(path, handOff());
        }
    }
    const bool copyable = isValidUtf8(path);
    if (ImGui::MenuItem("Copy Path", nullptr, false, copyable)) {
        ImGui::SetClipboardText(path.c_str());
    }
    if (!copyable && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        ImGui::SetTooltip("This path is not UTF-8 text, so it cannot be copied as it is");
    }
}
