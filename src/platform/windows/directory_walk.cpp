#include "platform/directory_walk.h"

#include "platform/windows/file_id_set.h"
#include "platform/windows/folder_listing.h"
#include "platform/windows/wide_text.h"

#include <system_error>
#include <utility>
#include <vector>
#include <windows.h>

namespace {

// One folder on the way from the root to the folder being listed. Paths are
// extended (\\?\...), so depth is not limited by MAX_PATH, and are built from
// the names exactly as listed, so a name that is not valid UTF-16 still opens.
struct Level {
    std::wstring path; // with a trailing backslash
    FolderListing listing;
};

std::wstring withSeparator(std::wstring path) {
    if (!path.empty() && path.back() != L'\\') {
        path += L'\\';
    }
    return path;
}

} // namespace

struct DirectoryWalk::Walker {
    std::vector<Level> levels;
    std::string name; // the reported entry's UTF-8 name
    // The listing gives file ids but no link counts, so every file's id is
    // kept to count a file with several hard links once.
    FileIdSet filesSeen;

    explicit Walker(const std::string& rootPath) {
        const std::wstring root = withSeparator(extendedPath(rootPath));
        FolderListing listing(root, FolderListing::AtLink::Follow);
        if (listing.opened()) {
            levels.push_back({root, std::move(listing)});
        }
    }

    bool next(WalkEvent& event) {
        while (!levels.empty()) {
            ListedEntry entry;
            if (!levels.back().listing.next(entry)) {
                levels.pop_back();
                if (levels.empty()) {
                    return false;
                }
                event = {WalkEventKind::FolderEnd, {}, 0};
                return true;
            }
            name = toUtf8(entry.name);
            event = {WalkEventKind::Nothing, name, 0};
            switch (walkRoleOf(entry.attributes)) {
            case WalkRole::File:
                if (filesSeen.insert(entry.fileId)) {
                    event.kind = WalkEventKind::File;
                    event.size = entry.size;
                }
                break;
            case WalkRole::Folder:
                event.kind = WalkEventKind::Folder;
                enterFolder(entry.name);
                break;
            case WalkRole::FolderNotEntered:
                event.kind = WalkEventKind::Folder;
                levels.push_back({});
                break;
            }
            return true;
        }
        return false;
    }

    // A folder that cannot be opened stays empty: reported, not entered.
    void enterFolder(std::wstring_view wideName) {
        std::wstring path = levels.back().path;
        path.append(wideName);
        path += L'\\';
        FolderListing listing(path, FolderListing::AtLink::Stay);
        levels.push_back({std::move(path), std::move(listing)});
    }
};

DirectoryWalk::DirectoryWalk(const std::string& rootPath) : walker(std::make_unique<Walker>(rootPath)) {}

DirectoryWalk::~DirectoryWalk() = default;

bool DirectoryWalk::next(WalkEvent& event) {
    return walker->next(event);
}

std::optional<std::string> folderListingError(const std::string& path) {
    const FolderListing listing(withSeparator(extendedPath(path)), FolderListing::AtLink::Follow);
    if (!listing.opened()) {
        return std::error_code(static_cast<int>(listing.openError()), std::system_category()).message();
    }
    return std::nullopt;
}

std::string absoluteFolderPath(const std::string& path) {
    const std::wstring wide = toWide(path);
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    const DWORD written = size > 0 ? GetFullPathNameW(wide.c_str(), size, full.data(), nullptr) : 0;
    if (written == 0 || written >= size) {
        return path;
    }
    full.resize(written);
    // A drive's root keeps its separator: "C:" alone names drive C's current folder.
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) {
        full.pop_back();
    }
    return toUtf8(full);
}

void appendPathComponent(std::string& path, std::string_view name) {
    if (!path.empty() && path.back() != '\\' && path.back() != '/') {
        path.push_back('\\');
    }
    path.append(name);
}
