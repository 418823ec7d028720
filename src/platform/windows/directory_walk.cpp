#include "platform/directory_walk.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string_view>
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

// A listing that ends for any other reason than its end leaves a gap; so does
// a folder that cannot be opened, unless it vanished meanwhile.
bool isGap(DWORD error) {
    return error != ERROR_NO_MORE_FILES && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// A symbolic link to a file counts nothing, like a link to a folder; files
// behind other reparse points (cloud placeholders, deduplicated files) hold
// their data in place and count with the listing's size.
bool isFileLink(const WIN32_FIND_DATAW& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           entry.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
}

} // namespace

// A folder is known by its path, with the \\?\ prefix so that depth is not
// limited by MAX_PATH, and listed with FindFirstFileExW. Junctions, folder
// links and mounted volumes are reported by the listing and never entered.
// Hard links are not told apart here: that would take opening every file.
struct OpenFolder::Handle {
    std::wstring path; // ends in a backslash; empty when not open
    bool unreadable = false;
};

OpenFolder::OpenFolder() = default;
OpenFolder::~OpenFolder() = default;
OpenFolder::OpenFolder(OpenFolder&&) noexcept = default;
OpenFolder& OpenFolder::operator=(OpenFolder&&) noexcept = default;
OpenFolder::OpenFolder(std::unique_ptr<Handle> handle) : handle(std::move(handle)) {}

OpenFolder OpenFolder::openRoot(const std::string& path) {
    auto root = std::make_unique<Handle>();
    std::wstring wide = toWide(path);
    if (wide.size() >= 2 && wide[1] == L':') {
        wide = L"\\\\?\\" + wide;
    }
    if (!wide.empty() && wide.back() != L'\\') {
        wide += L'\\';
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        root->unreadable = true; // a root that does not exist is unreadable, as anywhere else
    } else {
        root->path = std::move(wide);
    }
    return OpenFolder(std::move(root));
}

OpenFolder OpenFolder::openChild(const std::string& name) const {
    auto child = std::make_unique<Handle>();
    child->path = handle->path + toWide(name) + L'\\';
    return OpenFolder(std::move(child));
}

bool OpenFolder::isOpen() const {
    return handle && !handle->path.empty();
}

bool OpenFolder::unreadable() const {
    return handle && handle->unreadable;
}

bool OpenFolder::list(std::vector<FolderEntry>& entries, const std::atomic<bool>& stop) const {
    WIN32_FIND_DATAW found{};
    FindHandle find(FindFirstFileExW((handle->path + L"*").c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find.isOpen()) {
        // A drive root without entries lists nothing at all.
        return !isGap(GetLastError());
    }
    bool complete = true;
    do {
        const std::wstring_view wideName = found.cFileName;
        if (wideName == L"." || wideName == L"..") {
            continue;
        }
        if (stop) {
            return complete;
        }
        FolderEntry& entry = entries.emplace_back();
        if (!toNarrow(found.cFileName, entry.name)) {
            complete = false; // a name the code page cannot hold: Nothing, and a gap
            continue;
        }
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            entry.kind = EntryKind::Folder;
            entry.enter = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        } else if (!isFileLink(found)) {
            entry.kind = EntryKind::File;
            entry.size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        }
    } while (FindNextFileW(find.get(), &found));
    return complete && !isGap(GetLastError());
}

bool isOnRotationalDisk(const std::string&) {
    // Not asked on Windows yet (IOCTL_STORAGE_QUERY_PROPERTY with
    // StorageDeviceSeekPenaltyProperty would tell): every disk is listed in parallel.
    return false;
}

std::optional<std::string> folderListingError(const std::string& path) {
    std::error_code error;
    std::filesystem::directory_iterator listing(path, error);
    if (error) {
        return error.message();
    }
    return std::nullopt;
}

void appendPathComponent(std::string& path, std::string_view name) {
    if (!path.empty() && path.back() != '\\' && path.back() != '/') {
        path.push_back('\\');
    }
    path.append(name);
}
