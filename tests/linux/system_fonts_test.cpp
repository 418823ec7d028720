#include "platform/system_fonts.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The fonts the test set-up installs: DejaVu Sans (Latin, Greek, Cyrillic,
// Hebrew, Arabic) and Droid Sans Fallback (Chinese and Japanese).
TEST(SystemFontsTest, FindsAnInstalledFaceThatHasTheCharacter) {
    struct Case {
        char32_t codePoint;
        const char* expectedFile;
    };
    for (const Case& c :
         {Case{U'Ж', "DejaVuSans.ttf"}, Case{U'λ', "DejaVuSans.ttf"}, Case{U'א', "DejaVuSans.ttf"},
          Case{U'ع', "DejaVuSans.ttf"}, Case{U'日', "DroidSansFallbackFull.ttf"},
          Case{U'の', "DroidSansFallbackFull.ttf"}}) {
        const std::optional<FontFace> face = findFontFor(c.codePoint);
        ASSERT_TRUE(face.has_value()) << "U+" << std::hex << static_cast<unsigned>(c.codePoint);
        EXPECT_TRUE(std::filesystem::is_regular_file(face->path)) << face->path;
        EXPECT_EQ(std::filesystem::path(face->path).filename(), c.expectedFile) << face->path;
    }
}

TEST(SystemFontsTest, FindsNothingForACharacterNoInstalledFontHas) {
    // The last code point of the last private-use plane: no font for people has it.
    EXPECT_FALSE(findFontFor(0x10FFFD).has_value());
}

} // namespace
