#pragma once

// Fonts installed into the Wine prefix's fonts folder for a test's length.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <windows.h>

// Debian's fonts-droid-fallback, seen through Wine's drive for the Unix root.
inline const std::filesystem::path cjkFont =
    L"Z:\\usr\\share\\fonts\\truetype\\droid\\DroidSansFallbackFull.ttf";

// The system's fonts folder, or nothing when Windows does not tell it.
inline std::wstring systemFontsFolder() {
    wchar_t folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(folder, length) + L"\\Fonts" : std::wstring();
}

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
