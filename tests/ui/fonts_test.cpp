#include "ui_driver.h"

#include <gtest/gtest.h>

namespace {

constexpr ImWchar emDash = 0x2014;
constexpr ImWchar replacementCharacter = 0xFFFD;

// Draws `text` at the top left of a window over two frames (the first may
// ask the system for fonts, the second draws with them) and returns where
// the text starts.
ImVec2 drawTwice(UiDriver& ui, const char* text) {
    ImVec2 start;
    const auto draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 100));
        ImGui::Begin("text");
        start = ImGui::GetCursorScreenPos();
        ImGui::TextUnformatted(text);
        ImGui::End();
    };
    ui.frame(draw);
    ui.frame(draw);
    return start;
}

// The sizes the interface draws text in: the default font size and the Ram
// tab's scales of it, at the densities of ordinary and doubled framebuffers.
TEST(FontsTest, TheBuiltInFontHasAnEmDashOfItsOwnAtEverySizeItIsDrawnIn) {
    UiDriver ui;
    ui.frame([] {});
    ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    for (const float density : {1.0f, 2.0f}) {
        for (const float scale : {1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f}) {
            const float size = 13 * scale;
            ImFontBaked* baked = font->GetFontBaked(size, density);
            const ImFontGlyph* dash = baked->FindGlyphNoFallback(emDash);
            ASSERT_NE(dash, nullptr) << size << " px at density " << density;
            const ImFontGlyph hyphen = *baked->FindGlyphNoFallback('-');
            EXPECT_TRUE(dash->Visible);
            EXPECT_NEAR(dash->AdvanceX, hyphen.AdvanceX, 0.01) << "one character cell";
            EXPECT_NEAR(dash->X1 - dash->X0, hyphen.AdvanceX, 1 / density) << "across the whole cell";
            EXPECT_GT(dash->X1 - dash->X0, hyphen.X1 - hyphen.X0) << "longer than the hyphen";
            EXPECT_EQ(dash->Y0, hyphen.Y0) << "on the hyphen's line";
            EXPECT_EQ(dash->Y1, hyphen.Y1);
            EXPECT_NE(dash, baked->FindGlyph('?'));
        }
    }
}

TEST(FontsTest, TextWithAnEmDashDrawsAFlatStrokeAcrossTheCellNotTheFallback) {
    UiDriver ui;
    const ImVec2 start = drawTwice(ui, "a \xE2\x80\x94 b");
    // A monospaced font: the dash has the third cell.
    const float cell = ImGui::GetFont()->CalcTextSizeA(13, FLT_MAX, 0, "a").x;
    const auto stroke = ui.glyphBounds(ImRect(start.x + 2 * cell, start.y, start.x + 3 * cell, start.y + 13));
    ASSERT_TRUE(stroke.has_value());
    EXPECT_NEAR(stroke->GetWidth(), cell, 0.01f) << "spans the cell";
    EXPECT_LE(stroke->GetHeight(), 2) << "a stroke, not the fallback's question mark";
}

// A character that no installed font has is one visible box, not a
// question mark that a name could hold itself.
TEST(FontsTest, ACharacterNoFontHasIsDrawnAsOneVisibleBox) {
    UiDriver ui;
    const ImVec2 start = drawTwice(ui, "a\xF4\x8F\xBF\xBD?"); // U+10FFFD between "a" and "?"
    ImFontBaked* baked = ImGui::GetIO().Fonts->Fonts[0]->GetFontBaked(13);
    EXPECT_EQ(baked->FindGlyph(0x10FFFD), baked->FindGlyph(replacementCharacter));
    const float cell = baked->FindGlyph('a')->AdvanceX;
    const auto box = ui.glyphBounds(ImRect(start.x + cell, start.y, start.x + 2 * cell, start.y + 13));
    const auto questionMark =
        ui.glyphBounds(ImRect(start.x + 2 * cell, start.y, start.x + 3 * cell, start.y + 13));
    ASSERT_TRUE(box.has_value());
    ASSERT_TRUE(questionMark.has_value());
    EXPECT_GT(box->GetWidth(), questionMark->GetWidth()) << "wider than the question mark";
    EXPECT_GE(box->GetHeight(), questionMark->GetHeight()) << "as tall as a capital";
}

} // namespace
