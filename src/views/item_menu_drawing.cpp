/*
 * Draws the item menu and the windows that follow from it, anew each frame, from the state in
 * ItemActions. A menu entry or the Delete key leads to askToRemove, which opens the confirmation
 * or a report; confirming starts the removal, the progress window stays while itemWorkRunning says
 * so, and the report waits until that is over. Each window compares its state with whether its
 * popup is open, and opens or closes the popup to match, so drawItemActionWindows has to run on
 * every frame.
 */
#include "views/item_menu_drawing.h"

#include "common/utf8.h"
#include "imgui.h"
#include "platform/shell.h"
#include "platform/wording.h"

namespace {

// ImGui takes a window's identity only from the part after "###", so the title in front may
// change, say from "Deleting" to "Scanning again", while the popup stays the same one.
constexpr const char* confirmationId = "###confirm-removal";
constexpr const char* progressId = "###removal-progress";
constexpr const char* reportId = "###removal-report";

// Why an action that changes the disk waits, or nothing when it need not.
const char* whyWaiting(const ItemActions& actions, const ShownEntry& entry, bool scanning) {
    if (entry.place.folders.empty()) {
        return "Not found in the scanned tree";
    }
    if (scanning) {
        return "Wait for the scan to end";
    }
    return itemWorkRunning(actions) ? "Wait for the removal or rescan under way to end" : nullptr;
}

void disabledTooltip(const char* why) {
    // Speaks of the item drawn just before the call. ImGui reports no hover for a disabled item
    // without this flag, and disabled items are the ones that need the reason.
    if (why != nullptr && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        ImGui::SetTooltip("%s", why);
    }
}

// Looks the item up only when the path differs from the one remembered or the facts were dropped.
// The reference holds only until `menuFacts` is next reset or replaced.
const MenuFacts& menuFactsOf(ItemActions& actions, const ShownEntry& entry) {
    if (!actions.menuFacts || actions.menuFacts->path != entry.path) {
        actions.menuFacts = lookForMenu(actions, entry);
    }
    return *actions.menuFacts;
}

// Opens the popup `id` on the frame `wanted` turns true, and says whether it
// is to be drawn.
bool beginModal(const char* title, const char* id, bool wanted) {
    const std::string label = std::string(title) + id;
    if (wanted && !ImGui::IsPopupOpen(label.c_str())) {
        ImGui::OpenPopup(label.c_str());
    }
    const ImVec2 center = ImGui::GetMainViewport()->GetCenter();
    // Centred by its middle only as it appears, so the user can move it afterwards.
    ImGui::SetNextWindowPos(center, ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    return ImGui::BeginPopupModal(label.c_str(), nullptr, ImGuiWindowFlags_AlwaysAutoResize);
}

void drawConfirmation(ItemActions& actions) {
    RemovalRequest* request = actions.confirming ? &*actions.confirming : nullptr;
    const bool toTrash = request != nullptr && request->removal == Removal::ToTrash;
    if (!beginModal(toTrash ? moveToTrashQuestion() : "Delete Permanently?", confirmationId,
                    request != nullptr)) {
        return;
    }
    // The request went away while the popup was open. CloseCurrentPopup works only between begin
    // and end, hence the close in here.
    if (request == nullptr) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 36);
    ImGui::TextWrapped("%s", printable(describeEntry(request->entry)).c_str());
    ImGui::TextDisabled("%s", printable(request->entry.path).c_str());
    ImGui::Spacing();
    bool confirmed = false;
    if (toTrash && request->trash.available) {
        ImGui::TextWrapped(
            "It will be moved to %s. It keeps its space on the disk until the trash is emptied.",
            printable(request->trash.folder).c_str());
        ImGui::Spacing();
        // Enter confirms what can be undone from the trash; a permanent
        // deletion takes a click on its own button.
        confirmed = ImGui::Button(moveToTrashText()) || ImGui::IsKeyPressed(ImGuiKey_Enter, false) ||
                    ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false);
    } else if (toTrash) {
        ImGui::TextWrapped("%s", request->trash.why.c_str());
        ImGui::Spacing();
        if (ImGui::Button("Delete Permanently…")) {
            // Only turns the request into a permanent deletion. The popup stays open and the next
            // frame shows the warning with its own button, so nothing is deleted by this click
            // alone.
            request->removal = Removal::Permanently;
        }
    } else {
        ImGui::TextWrapped(
            "It will be deleted permanently, with everything it holds. This cannot be undone.");
        ImGui::Spacing();
        confirmed = ImGui::Button("Delete Permanently");
    }
    ImGui::PopTextWrapPos();
    ImGui::SameLine();
    const bool cancelled = ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGuiKey_Escape, false);
    if (confirmed) {
        // Moves the request out of `confirming`, so `request` must not be used after this. A
        // confirmation wins if Cancel comes in the same frame.
        confirmRemoval(actions);
    } else if (cancelled) {
        actions.confirming.reset();
    }
    if (confirmed || cancelled) {
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void drawProgress(ItemActions& actions) {
    // Work under way that is not a removal is a rescan. When collectItemWork follows a removal
    // with a branch scan, this window stays open and only its title and content change.
    const bool removing = actions.running.has_value();
    const bool trashing = removing && actions.running->removal == Removal::ToTrash;
    const char* title = !removing ? "Scanning again" : trashing ? "Moving to the trash" : "Deleting";
    if (!beginModal(title, progressId, itemWorkRunning(actions))) {
        return;
    }
    if (!itemWorkRunning(actions)) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    if (removing) {
        ImGui::TextUnformatted(printable(describeEntry(actions.running->entry)).c_str());
        // A move to the trash takes neither a stop token nor a progress callback, so a count or a
        // Stop button would have no effect there.
        if (!trashing) {
            ImGui::Text("%llu entries removed",
                        static_cast<unsigned long long>(actions.handover->entriesRemoved.load()));
            if (ImGui::Button("Stop")) {
                stopRemoval(actions);
            }
        }
    } else {
        ImGui::Text("%llu files scanned",
                    static_cast<unsigned long long>(actions.branchScan.progress().filesScanned));
    }
    ImGui::EndPopup();
}

void drawReport(ItemActions& actions) {
    const char* title = actions.report ? actions.report->title.c_str() : "Removal";
    // Held back while work runs, so the report of a deletion in part appears once the rescan of
    // the folder has ended.
    if (!beginModal(title, reportId, actions.report.has_value() && !itemWorkRunning(actions))) {
        return;
    }
    if (!actions.report) {
        ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
        return;
    }
    ImGui::PushTextWrapPos(ImGui::GetFontSize() * 36);
    ImGui::TextWrapped("%s", printable(actions.report->text).c_str());
    ImGui::PopTextWrapPos();
    if (!actions.report->problems.empty()) {
        // The list grows with its content up to 12 lines: 3 problems take 3 lines, 40 take 12 and
        // the rest is reached by scrolling.
        const float rows = static_cast<float>(std::min<std::size_t>(actions.report->problems.size(), 12));
        ImGui::BeginChild("##problems",
                          ImVec2(ImGui::GetFontSize() * 40, ImGui::GetTextLineHeightWithSpacing() * rows),
                          ImGuiChildFlags_Borders);
        for (const RemovalProblem& problem : actions.report->problems) {
            ImGui::Text("%s: %s", printable(problem.path).c_str(), problem.reason.c_str());
        }
        ImGui::EndChild();
    }
    if (ImGui::Button("Close") || ImGui::IsKeyPressed(ImGuiKey_Escape, false)) {
        // `title` points into the report, so it must not be read after this.
        actions.report.reset();
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

} // namespace

void drawItemMenu(const ShownEntry& entry, ItemActions& actions, bool scanning,
                  const std::function<HandOffFailed()>& handOff) {
    const bool folder = entry.type == ItemType::Folder;
    if (ImGui::MenuItem(openInFileManagerText())) {
        if (folder) {
            openFolderInExplorer(entry.path, handOff());
        } else {
            selectFileInExplorer(entry.path, handOff());
        }
    }
    const bool copyable = isValidUtf8(entry.path);
    if (ImGui::MenuItem("Copy Path", nullptr, false, copyable)) {
        ImGui::SetClipboardText(entry.path.c_str());
    }
    disabledTooltip(copyable ? nullptr : "This path is not UTF-8 text, so it cannot be copied as it is");

    const char* waiting = whyWaiting(actions, entry, scanning);
    // A copy, not a reference: `refused` points into it, and askToRemove resets `menuFacts` while
    // the tooltips further down still need the text. With a reason to wait, no lookup is made at
    // all.
    const MenuFacts facts = waiting == nullptr ? menuFactsOf(actions, entry) : MenuFacts{};
    // The reason to wait comes before the item's own refusal; null lets both removals through.
    const char* refused = waiting != nullptr       ? waiting
                          : !facts.refused.empty() ? facts.refused.c_str()
                                                   : nullptr;
    if (ImGui::MenuItem(moveToTrashText(), nullptr, false, refused == nullptr && facts.trash.available)) {
        askToRemove(actions, entry, Removal::ToTrash);
    }
    // An item without a trash, but not refused, shows why here, while the permanent deletion below
    // stays available.
    disabledTooltip(refused != nullptr ? refused : facts.trash.available ? nullptr : facts.trash.why.c_str());
    if (ImGui::MenuItem("Delete Permanently…", nullptr, false, refused == nullptr)) {
        askToRemove(actions, entry, Removal::Permanently);
    }
    disabledTooltip(refused);
    if (folder) {
        // Depends on `waiting` alone: a folder that may not be removed can still be scanned again.
        if (ImGui::MenuItem("Rescan This Folder", nullptr, false, waiting == nullptr)) {
            rescanFolder(actions, entry);
        }
        disabledTooltip(waiting);
    }
}

void askToRemoveByKey(ItemActions& actions, const ShownEntry& entry, bool scanning) {
    // With a confirmation already open the key is ignored, so it cannot swap the item the user is
    // being asked about.
    if (whyWaiting(actions, entry, scanning) != nullptr || actions.confirming) {
        return;
    }
    // Where there is no trash, the confirmation this opens says so and offers the permanent
    // deletion instead.
    askToRemove(actions, entry, Removal::ToTrash);
}

void drawItemActionWindows(ItemActions& actions) {
    drawConfirmation(actions);
    drawProgress(actions);
    drawReport(actions);
}
