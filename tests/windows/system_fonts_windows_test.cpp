// The installed fonts, under Wine: a font copied into the Wine prefix's
// fonts folder for the test's length.
#include "platform/system_fonts.h"
#include "platform/windows/wide_text.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <system_error>
#include <windows.h>

namespace {

// Debian's fonts-droid-fallback, seen through Wine's drive for the Unix root.
const std::filesystem::path cjkFont = L"Z:\\usr\\share\\fonts\\truetype\\droid\\DroidSansFallbackFull.ttf";

// A copy of a font, whole or cut after `length` bytes, removed when it goes.
class InstalledCopy {
  public:
    InstalledCopy(const std::filesystem::path& from, std::filesystem::path to,
                  std::optional<std::uintmax_t> length = std::nullopt)
        : path_(std::move(to)) {
        std::error_code error;
        std::filesystem::copy_file(from, path_, std::filesystem::copy_options::overwrite_existing, error);
        if (!error && length) {
            std::filesystem::resize_file(path_, *length, error);
        }
        made_ = !error;
    }
    InstalledCopy(const InstalledCopy&) = delete;
    InstalledCopy& operator=(const InstalledCopy&) = delete;
    ~InstalledCopy() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

    bool made() const { return made_; }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    bool made_ = false;
};

std::wstring windowsFolder() {
    wchar_t folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

// One test case, so that no other process of this program has copies in the
// folder at the same time: the search goes through the files in name order.
TEST(SystemFontsWindowsTest, AnInstalledFontIsFoundPastDamagedCopiesAndAnUncoveredCharacterInNone) {
    ASSERT_TRUE(std::filesystem::exists(cjkFont)) << "install Debian's fonts-droid-fallback";
    const std::wstring folder = windowsFolder();
    ASSERT_FALSE(folder.empty());
    const std::wstring stem = folder + L"\\Fonts\\quarvel-test-" + std::to_wstring(GetCurrentProcessId());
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
