// The installed fonts, under Wine: a font copied into the Wine prefix's
// fonts folder for the test's length.
#include "platform/system_fonts.h"
#include "platform/windows/wide_text.h"
#include "windows/installed_font.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// One test case, so that no other process of this program has copies in the
// folder at the same time: the search goes through the files in name order.
TEST(SystemFontsWindowsTest, AnInstalledFontIsFoundPastDamagedCopiesAndAnUncoveredCharacterInNone) {
    ASSERT_TRUE(std::filesystem::exists(cjkFont)) << "install Debian's fonts-droid-fallback";
    const std::wstring folder = systemFontsFolder();
    ASSERT_FALSE(folder.empty());
    const std::wstring stem = folder + L"\\quarvel-test-" + std::to_wstring(GetCurrentProcessId());
    // Before the whole copy in name order: one cut inside its character map,
    // one cut in its glyphs after a whole character map.
    const InstalledCopy cutMap(cjkFont, stem + L"-a.ttf", 158'000);
    const InstalledCopy cutGlyphs(cjkFont, stem + L"-b.ttf", 2'000'000);
    const InstalledCopy whole(cjkFont, stem + L"-c.ttf");
    ASSERT_TRUE(cutMap.made() && cutGlyphs.made() && whole.made());

    const FontFace expected{toUtf8(whole.path().wstring()), 0};
    EXPECT_EQ(findFontFor(U'\u65E5'), expected); // 日
    EXPECT_EQ(findFontFor(U'\U000F0000'), std::nullopt);
    // Once more, from what the first searches learnt.
    EXPECT_EQ(findFontFor(U'\u65E5'), expected);
    EXPECT_EQ(findFontFor(U'\U000F0000'), std::nullopt);
}

} // namespace
