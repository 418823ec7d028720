#include "app/app_state.h"
#include "imgui.h"

// Empty for now; the zero-size item stands where the content will go.
void AppState::drawLargeFilesTab(float, float) {
    ImGui::Dummy(ImVec2(0, 0));
}
