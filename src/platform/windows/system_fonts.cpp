#include "platform/system_fonts.h"

#include "platform/windows/folder_listing.h"
#include "platform/windows/font_files.h"
#include "platform/windows/unique_handle.h"
#include "platform/windows/wide_text.h"

#include <mutex>
#include <span>
#include <windows.h>

namespace {

// A whole file mapped read-only, so that reading its character map brings in
// only the pages that hold it. Unmapped when it goes; empty when the file
// cannot be opened or is empty.
class MappedFile {
  public:
    explicit MappedFile(const std::wstring& path) {
        // No sharing for writing: nobody changes the file under the mapping.
        const UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        LARGE_INTEGER size{};
        if (!file || GetFileSizeEx(file.get(), &size) == 0 || size.QuadPart <= 0) {
            return;
        }
        const HANDLE mapping = CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping == nullptr) {
            return;
        }
        // The view keeps the mapping alive after its handle is closed.
        const UniqueHandle mappingHandle(mapping);
        view_ = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
        if (view_ != nullptr) {
            size_ = static_cast<std::size_t>(size.QuadPart);
        }
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() {
        if (view_ != nullptr) {
            UnmapViewOfFile(view_);
        }
    }

    std::span<const unsigned char> bytes() const { return {static_cast<const unsigned char*>(view_), size_}; }

  private:
    void* view_ = nullptr;
    std::size_t size_ = 0;
};

// What a call of the form "fill this buffer, or say how long it must be"
// writes; empty when it fails.
template <typename Fill> std::wstring filledText(Fill fill) {
    std::wstring text(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = fill(text.data(), static_cast<DWORD>(text.size()));
        if (length == 0) {
            return {};
        }
        if (length < text.size()) {
            text.resize(length);
            return text;
        }
        text.resize(length);
    }
}

// The machine's fonts folder and the current user's.
std::vector<std::wstring> fontFolders() {
    std::vector<std::wstring> folders;
    // The shared Windows folder: GetWindowsDirectoryW may name a private one
    // on a terminal server.
    if (std::wstring windows = filledText(GetSystemWindowsDirectoryW); !windows.empty()) {
        folders.push_back(windows + L"\\Fonts");
    }
    const std::wstring local = filledText(
        [](wchar_t* buffer, DWORD size) { return GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, size); });
    if (!local.empty()) {
        folders.push_back(local + L"\\Microsoft\\Windows\\Fonts");
    }
    return folders;
}

std::vector<std::wstring> installedFontFiles() {
    std::vector<std::wstring> paths;
    for (const std::wstring& folder : fontFolders()) {
        FolderListing listing(extendedPath(toUtf8(folder)), FolderListing::AtLink::Follow);
        ListedEntry entry;
        while (listing.next(entry)) {
            if (!entry.attributes.directory) {
                paths.push_back(folder + L"\\" + std::wstring(entry.name));
            }
        }
    }
    return fontSearchOrder(std::move(paths));
}

struct FontFile {
    std::wstring path;
    std::optional<std::vector<Coverage>> faces; // read at the first search that reaches the file
};

// The installed font files, listed at the first search, each file read at
// most once: the caller asks once per character its own font lacks.
class FontCatalog {
  public:
    std::optional<FontFace> find(char32_t codePoint) {
        if (!listed_) {
            for (std::wstring& path : installedFontFiles()) {
                files_.push_back({std::move(path), std::nullopt});
            }
            listed_ = true;
        }
        for (FontFile& file : files_) {
            if (!file.faces) {
                file.faces = readFaceCoverage(MappedFile(file.path).bytes());
            }
            for (std::size_t face = 0; face < file.faces->size(); ++face) {
                if (covers((*file.faces)[face], codePoint)) {
                    return FontFace{toUtf8(file.path), static_cast<int>(face)};
                }
            }
        }
        return std::nullopt;
    }

  private:
    std::vector<FontFile> files_;
    bool listed_ = false;
};

} // namespace

std::optional<FontFace> findFontFor(char32_t codePoint) {
    // What was learnt about the files is kept for the process's life; the
    // lock only guards against a caller on another thread than promised.
    static std::mutex lock;
    static FontCatalog catalog;
    const std::lock_guard guard(lock);
    return catalog.find(codePoint);
}
