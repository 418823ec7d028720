// Under Wine, a CJK folder name drawn with a font installed into the
// prefix's fonts folder for the test's length.
#include "ui_driver.h"
#include "windows/installed_font.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Installs a copy of the font, draws a two-character name for two frames, then traces each
// character's glyph back to the font source it came from. The source's name must equal the copy's
// file name, so a glyph from another font fails the test.
TEST(SystemFontsUiWindowsTest, ACjkNameIsDrawnFromAFontInTheSystemsFontsFolder) {
    ASSERT_TRUE(std::filesystem::exists(cjkFont)) << "install Debian's fonts-droid-fallback";
    const std::wstring folder = systemFontsFolder();
    ASSERT_FALSE(folder.empty());
    // The process id keeps names apart between processes running at once. Declared before the
    // UiDriver, the copy is destroyed after it.
    const InstalledCopy installed(cjkFont, folder + L"\\quarvel-test-ui-" +
                                               std::to_wstring(GetCurrentProcessId()) + L".ttf");
    ASSERT_TRUE(installed.made());

    UiDriver ui;
    const auto draw = [] {
        ImGui::Begin("names");
        ImGui::TextUnformatted("\xE6\x97\xA5\xE6\x9C\xAC"); // 日本
        ImGui::End();
    };
    ui.frame(draw);
    ui.frame(draw);
    ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    ImFontBaked* baked = font->GetFontBaked(13);
    const std::string copyName = installed.path().filename().string();
    // The two characters drawn above: the bytes E6 97 A5 decode to U+65E5.
    for (const ImWchar codePoint : {ImWchar(0x65E5), ImWchar(0x672C)}) {
        // A plain FindGlyph would return the fallback glyph for a missing character, and the null
        // check could not catch it.
        const ImFontGlyph* glyph = baked->FindGlyphNoFallback(codePoint);
        ASSERT_NE(glyph, nullptr) << std::hex << static_cast<unsigned>(codePoint);
        EXPECT_TRUE(glyph->Visible);
        EXPECT_EQ(font->Sources[glyph->SourceIdx]->Name, copyName) << "drawn from the installed copy";
    }
}

} // namespace
