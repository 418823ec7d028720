#include "platform/directory_walk.h"

#include <utility>
#include <vector>
#include <windows.h>

namespace {

class FindHandle {
  public:
    FindHandle() = default;
    explicit FindHandle(HANDLE handle) : handle(handle) {}
    FindHandle(FindHandle&& other) noexcept : handle(std::exchange(other.handle, INVALID_HANDLE_VALUE)) {}
    FindHandle& operator=(FindHandle&& other) noexcept {
        std::swap(handle, other.handle);
        return *this;
    }
    ~FindHandle() {
        if (handle != INVALID_HANDLE_VALUE) {
            FindClose(handle);
        }
    }
    HANDLE get() const { return handle; }
    bool isOpen() const { return handle != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle = INVALID_HANDLE_VALUE;
};

// The name in the active code page, without best-fit replacement; false when
// a character has no place in it.
bool toNarrow(const wchar_t* wide, std::string& narrow) {
    BOOL lossy = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, nullptr, 0, nullptr, &lossy);
    if (size <= 0 || lossy) {
        return false;
    }
    narrow.resize(static_cast<std::size_t>(size) - 1);
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, narrow.data(), size, nullptr, &lossy);
    return !lossy;
}

std::wstring toWide(const std::string& narrow) {
    const int size = MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, nullptr, 0);
    std::wstring wide(size > 0 ? static_cast<std::size_t>(size) - 1 : 0, L'\0');
    if (size > 0) {
        MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), -1, wide.data(), size);
    }
    return wide;
}

// One folder on the way from the root to the folder being listed. Paths carry
// the \\?\ prefix, so depth is not limited by MAX_PATH.
struct Level {
    std::wstring path;
    FindHandle find;
    WIN32_FIND_DATAW entry{};
    bool holdsEntry = false; // `entry` was found but not yet reported
    bool unreadable = false; // part of what the folder holds could not be read
};

// A listing that ends for any other reason than its end leaves a gap; so does
// a folder that cannot be opened, unless it vanished meanwhile.
bool isGap(DWORD error) {
    return error != ERROR_NO_MORE_FILES && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

Level openLevel(std::wstring path) {
    Level level;
    level.path = std::move(path);
    if (!level.path.empty() && level.path.back() != L'\\') {
        level.path += L'\\';
    }
    level.find = FindHandle(FindFirstFileExW((level.path + L"*").c_str(), FindExInfoBasic, &level.entry,
                                             FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    level.holdsEntry = level.find.isOpen();
    level.unreadable = !level.holdsEntry && isGap(GetLastError());
    return level;
}

// A symbolic link to a file counts nothing, like a link to a folder; files
// behind other reparse points (cloud placeholders, deduplicated files) hold
// their data in place and count with the listing's size.
bool isFileLink(const WIN32_FIND_DATAW& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           entry.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
}

} // namespace

// Hard links are not told apart here: that would take opening every file.
struct DirectoryWalk::Walker {
    std::vector<Level> levels;
    std::string name; // the reported entry's narrow name
    bool rootUnreadable = false;

    explicit Walker(const std::string& rootPath) {
        std::wstring root = toWide(rootPath);
        if (root.size() >= 2 && root[1] == L':') {
            root = L"\\\\?\\" + root;
        }
        Level level = openLevel(std::move(root));
        if (level.find.isOpen()) {
            levels.push_back(std::move(level));
        } else {
            // A drive root without entries lists nothing at all; a root that
            // does not exist is unreadable, as anywhere else.
            rootUnreadable = level.unreadable || GetLastError() == ERROR_PATH_NOT_FOUND;
        }
    }

    bool next(WalkEvent& event) {
        while (!levels.empty()) {
            Level& level = levels.back();
            if (!level.holdsEntry &&
                !(level.find.isOpen() && FindNextFileW(level.find.get(), &level.entry))) {
                const bool unreadable = level.unreadable || (level.find.isOpen() && isGap(GetLastError()));
                levels.pop_back();
                if (levels.empty()) {
                    rootUnreadable = unreadable;
                    return false;
                }
                event = {WalkEventKind::FolderEnd, {}, 0, unreadable};
                return true;
            }
            level.holdsEntry = false;
            const WIN32_FIND_DATAW entry = level.entry;
            const std::wstring wideName = entry.cFileName;
            if (wideName == L"." || wideName == L"..") {
                continue;
            }
            event = {WalkEventKind::Nothing, {}, 0};
            if (!toNarrow(entry.cFileName, name)) {
                level.unreadable = true;
                return true;
            }
            event.name = name;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // Junctions, folder links and mounted volumes are reported, not entered.
                const bool isLink = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
                event.kind = WalkEventKind::Folder;
                levels.push_back(isLink ? Level{} : openLevel(level.path + wideName));
            } else if (!isFileLink(entry)) {
                event.kind = WalkEventKind::File;
                event.size = (static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
            }
            return true;
        }
        return false;
    }
};

DirectoryWalk::DirectoryWalk(const std::string& rootPath) : walker(std::make_unique<Walker>(rootPath)) {}

DirectoryWalk::~DirectoryWalk() = default;

bool DirectoryWalk::next(WalkEvent& event) {
    return walker->next(event);
}

bool DirectoryWalk::rootUnreadable() const {
    return walker->rootUnreadable;
}

void appendPathComponent(std::string& path, std::string_view name) {
    if (!path.empty() && path.back() != '\\' && path.back() != '/') {
        path.push_back('\\');
    }
    path.append(name);
}
