#include "app/fonts.h"
#include "common/utf8.h"
#include "ui_driver.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr ImWchar replacementCharacter = 0xFFFD;

std::vector<ImWchar> codePointsOf(std::string_view text) {
    std::vector<ImWchar> result;
    while (!text.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = utf8SequenceAt(text, codePoint);
        if (length == 0) {
            break;
        }
        result.push_back(static_cast<ImWchar>(codePoint));
        text.remove_prefix(length);
    }
    return result;
}

// Folder names in several scripts, drawn as the views draw text: the first
// frame shows what the built-in font lacks as boxes and asks for faces, the
// next draws every character from the system's fonts (those the test set-up
// installs), and no later frame asks for more.
TEST(SystemFontsUiTest, NamesInManyScriptsAreDrawnFromTheSystemsFonts) {
    const std::vector<std::string> names{"Русская папка", "Ελληνικά",         "עברית",
                                         "العربية",       "日本語のフォルダ", "中文文件夹"};
    UiDriver ui;
    const auto draw = [&] {
        ImGui::Begin("names");
        for (const std::string& name : names) {
            ImGui::TextUnformatted(name.c_str());
        }
        ImGui::End();
    };
    ui.frame(draw);
    ui.frame(draw);
    ui.frame(draw);
    EXPECT_FALSE(addWantedSystemFaces()) << "every character was looked up once";

    ImFontBaked* baked = ImGui::GetIO().Fonts->Fonts[0]->GetFontBaked(13);
    const ImFontGlyph* box = baked->FindGlyph(replacementCharacter);
    for (const std::string& name : names) {
        for (const ImWchar codePoint : codePointsOf(name)) {
            if (codePoint == ' ') {
                continue;
            }
            const ImFontGlyph* glyph = baked->FindGlyphNoFallback(codePoint);
            ASSERT_NE(glyph, nullptr) << name << ": U+" << std::hex << static_cast<unsigned>(codePoint);
            EXPECT_NE(glyph, box) << name;
            EXPECT_TRUE(glyph->Visible) << name << ": U+" << std::hex << static_cast<unsigned>(codePoint);
        }
    }
}

} // namespace
