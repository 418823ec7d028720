#pragma once

// The few things the Folders tab needs from Dear ImGui's internal header.
// The tab draws only the rows in view, yet each must behave exactly like the
// same row of a tree drawn whole: the same id, the same open state, the same
// indent. That means computing tree-node ids and open states ahead of
// drawing and pushing the ids of rows above that were never drawn, which the
// public interface does not offer. Kept here, in one place, so that a Dear
// ImGui upgrade that moves any of it breaks one file.

#include "imgui.h"
#include "imgui_internal.h"

#include <string>
#include <string_view>

// The id of the tree node of a folder named `name` below the one with id
// `parent`: every byte of the name hashed onto the parent's id. Unlike a
// label's id it gives "##" and "###" no meaning, so each folder has an id of
// its own whatever its name holds, and a folder of the same path keeps its
// open state from one scan to the next.
inline ImGuiID treeNodeId(std::string_view name, ImGuiID parent) {
    return ImHashData(name.data(), name.size(), parent);
}

// A tree node with the id `id`, showing `label` as it stands.
inline bool drawTreeNode(ImGuiID id, ImGuiTreeNodeFlags flags, const std::string& label) {
    return ImGui::TreeNodeBehavior(id, flags, label.c_str(), label.c_str() + label.size());
}

// The id that tree nodes drawn now at the top level hang from.
inline ImGuiID currentTreeRootId() {
    return ImGui::GetCurrentWindow()->IDStack.back();
}

// As a node drawn with ImGuiTreeNodeFlags_DefaultOpen when `openByDefault`,
// which is open until it is first closed.
inline bool isTreeNodeOpen(ImGuiID id, bool openByDefault = false) {
    return ImGui::GetStateStorage()->GetInt(id, openByDefault ? 1 : 0) != 0;
}

// As if the tree node `id` had been drawn open just before: the next items
// are its children. Undone by ImGui::TreePop.
inline void pushOpenTreeNode(ImGuiID id) {
    ImGui::TreePushOverrideID(id);
}

// Ends a clipper's run after the item `index` of this step, so a new list
// can be drawn on from there in the same frame. Changing the item count
// during a step is how Dear ImGui's own demos cut a list short.
inline void endClipperAfter(ImGuiListClipper& clipper, int index) {
    clipper.ItemsCount = index + 1;
}
