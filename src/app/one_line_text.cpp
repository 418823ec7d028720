/*
 * Fits text from the disk into a given width by measuring it in the current font. oneLine makes it
 * printable and cuts it, drawOneLine draws the result, and tooltipWhenCut brings back what was
 * lost.
 */
#include "app/one_line_text.h"

#include "common/text_shortening.h"
#include "common/utf8.h"

float textWidth(std::string_view text) {
    return ImGui::CalcTextSize(text.data(), text.data() + text.size(), false).x;
}

OneLine oneLine(std::string_view text, float maxWidth, Keep keep) {
    const std::string whole = printable(text);
    std::string shown = keep == Keep::Start ? fitKeepingStart(whole, maxWidth, textWidth)
                                            : fitKeepingEnd(whole, maxWidth, textWidth);
    // Compared with the printable form, not with `text`, so characters that printable() replaced
    // do not count as a cut.
    const bool cut = shown != whole;
    return OneLine{std::move(shown), cut};
}

void tooltipWhenCut(const OneLine& line, std::string_view text) {
    if (line.cut && ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", printable(text).c_str());
    }
}

void drawOneLine(std::string_view prefix, std::string_view text, float maxWidth, Keep keep,
                 const ImVec4& color) {
    const OneLine line = oneLine(text, maxWidth - textWidth(prefix), keep);
    const std::string shown = std::string(prefix) + line.shown;
    ImGui::PushStyleColor(ImGuiCol_Text, color);
    ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
    ImGui::PopStyleColor(1);
    // Must follow the text at once: the hover test looks at the last item drawn.
    tooltipWhenCut(line, text);
}

void drawOneLine(std::string_view prefix, std::string_view text, float maxWidth, Keep keep) {
    drawOneLine(prefix, text, maxWidth, keep, ImGui::GetStyleColorVec4(ImGuiCol_Text));
}
