// Under Wine, a CJK folder name drawn with a font installed into the
// prefix's fonts folder for the test's length.
#include "ui_driver.h"
#include "windows/installed_font.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(SystemFontsUiWindowsTest, ACjkNameIsDrawnFromAFontInTheSystemsFontsFolder) {
    ASSERT_TRUE(std::filesystem::exists(cjkFont)) << "install Debian's fonts-droid-fallback";
    const std::wstring folder = systemFontsFolder();
    ASSERT_FALSE(folder.empty());
    const InstalledCopy font(cjkFont, folder + L"\\quarvel-test-ui-" + std::to_wstring(GetCurrentProcessId()) +
                                          L".ttf");
    ASSERT_TRUE(font.made());

    UiDriver ui;
    const auto draw = [] {
        ImGui::Begin("names");
        ImGui::TextUnformatted("\xE6\x97\xA5\xE6\x9C\xAC"); // 日本
        ImGui::End();
    };
    ui.frame(draw);
    ui.frame(draw);
    ImFontBaked* baked = ImGui::GetIO().Fonts->Fonts[0]->GetFontBaked(13);
    for (const ImWchar codePoint : {ImWchar(0x65E5), ImWchar(0x672C)}) {
        const ImFontGlyph* glyph = baked->FindGlyphNoFallback(codePoint);
        ASSERT_NE(glyph, nullptr) << std::hex << static_cast<unsigned>(codePoint);
        EXPECT_TRUE(glyph->Visible);
        EXPECT_GT(glyph->X1 - glyph->X0, 8) << "a whole CJK character, not a box";
    }
}

} // namespace
