#include "platform/directory_walk.h"

#include "platform/windows/folder_listing.h"
#include "platform/windows/unique_handle.h"
#include "platform/windows/wide_text.h"

#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>
#include <windows.h>
#include <winioctl.h>

namespace {

std::wstring withSeparator(std::wstring path) {
    if (!path.empty() && path.back() != L'\\') {
        path += L'\\';
    }
    return path;
}

// Whether the folder at `path` (extended) has a volume mounted on it rather
// than being a junction to another folder: asked only of a mount point's
// reparse point, rare enough that the call costs a walk nothing.
bool hasVolumeMounted(const std::wstring& path) {
    wchar_t volume[MAX_PATH + 1];
    return GetVolumeNameForVolumeMountPointW(withSeparator(path).c_str(), volume, MAX_PATH + 1) != FALSE;
}

// A folder that vanished meanwhile is no gap in what the walk could read.
bool vanished(unsigned long error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

} // namespace

// A folder is read in batches as it is listed (FileIdExtdDirectoryInfo or
// FileIdBothDirectoryInfo, with sizes, attributes, reparse tags and file ids;
// FindFirstFileExW where the file system knows neither), by its extended
// path, so depth is not limited by MAX_PATH. A folder starts with the method
// its parent ended up with, so a volume that refuses a method refuses it
// once per walk, not once per folder. Names come out as UTF-8; one that is
// not valid UTF-16 shows U+FFFD, and its folder is still opened by the name
// the listing gave.
struct OpenFolder::Handle {
    std::wstring path; // extended, ending in a backslash
    FolderListing listing;
    bool unreadable = false;
    // Whether the walk's volume can give a file several names; a walk stays
    // on its root's volume, so the root asks and the folders below inherit.
    bool linksPossible = true;
    // Names whose UTF-8 form does not give them back, in listing order.
    mutable std::mutex lossyMutex;
    mutable std::map<std::string, std::deque<std::wstring>> lossyNames;

    Handle(std::wstring folderPath, FolderListing::AtLink atLink, ListingMethod first)
        : path(withSeparator(std::move(folderPath))),
          listing(path, atLink, FolderListing::Keep::Closed, FolderListing::AccessTime::Moves, first) {
        unreadable = !listing.opened() && !vanished(listing.openError());
    }
};

OpenFolder::OpenFolder() = default;
OpenFolder::~OpenFolder() = default;
OpenFolder::OpenFolder(OpenFolder&&) noexcept = default;
OpenFolder& OpenFolder::operator=(OpenFolder&&) noexcept = default;
OpenFolder::OpenFolder(std::unique_ptr<Handle> handle) : handle(std::move(handle)) {}

OpenFolder OpenFolder::openRoot(const std::string& path) {
    auto root = std::make_unique<Handle>(extendedPath(path), FolderListing::AtLink::Follow,
                                         ListingMethod::ExtendedIds);
    // A root that does not exist is unreadable, as anywhere else.
    root->unreadable = !root->listing.opened();
    root->linksPossible = volumeMayHaveHardLinks(root->path);
    return OpenFolder(std::move(root));
}

OpenFolder OpenFolder::openChild(const std::string& name) const {
    std::wstring wideName;
    {
        const std::lock_guard lock(handle->lossyMutex);
        const auto lossy = handle->lossyNames.find(name);
        if (lossy != handle->lossyNames.end() && !lossy->second.empty()) {
            wideName = std::move(lossy->second.front());
            lossy->second.pop_front();
        } else {
            wideName = toWide(name);
        }
    }
    auto child = std::make_unique<Handle>(handle->path + wideName, FolderListing::AtLink::Stay,
                                          handle->listing.method());
    child->linksPossible = handle->linksPossible;
    return OpenFolder(std::move(child));
}

bool OpenFolder::isOpen() const {
    return handle && handle->listing.opened();
}

bool OpenFolder::unreadable() const {
    return handle && handle->unreadable;
}

// Another volume is mounted on a folder through a reparse point, which the
// listing reports (FolderEntry::otherMount): no folder the walk opens is one.
bool OpenFolder::onOtherMount() const {
    return false;
}

bool OpenFolder::list(const std::function<void(FolderEntry&)>& take, const std::stop_token& stop) const {
    const std::optional<FileIdentity>& volume = handle->listing.identity();
    ListedEntry listed;
    while (!stop.stop_requested() && handle->listing.next(listed)) {
        FolderEntry entry;
        entry.name = toUtf8(listed.name);
        switch (walkRoleOf(listed.attributes)) {
        case WalkRole::File:
            // A symbolic link to a file counts nothing; files behind other
            // reparse points count with the listing's size.
            if (listed.attributes.reparsePoint && isFileLinkTag(listed.attributes.reparseTag)) {
                break;
            }
            entry.kind = EntryKind::File;
            entry.size = listed.size;
            entry.allocated = listed.allocated;
            // A file lies on its folder's volume; a share may span several of
            // the server's, whose numbers can repeat, so the volume counts.
            entry.mayHaveOtherNames = handle->linksPossible && listed.fileId.known() && volume;
            entry.identity = {volume ? volume->device : 0, listed.fileId.low, listed.fileId.high};
            break;
        case WalkRole::Folder:
        case WalkRole::FolderNotEntered:
            entry.kind = EntryKind::Folder;
            entry.enter = walkRoleOf(listed.attributes) == WalkRole::Folder;
            entry.otherMount = !entry.enter && isMountPointTag(listed.attributes.reparseTag) &&
                               hasVolumeMounted(handle->path + std::wstring(listed.name));
            if (entry.enter && toWide(entry.name) != listed.name) {
                const std::lock_guard lock(handle->lossyMutex);
                handle->lossyNames[entry.name].emplace_back(listed.name);
            }
            break;
        }
        take(entry);
    }
    return !handle->listing.failed();
}

// A process may hold millions of handles; there is no smaller default to raise.
void allowManyOpenFolders() {}

bool isOnRotationalDisk(const std::string& path) {
    std::wstring mountPoint(MAX_PATH + 1, L'\0');
    if (!GetVolumePathNameW(toWide(path).c_str(), mountPoint.data(), static_cast<DWORD>(mountPoint.size()))) {
        return false;
    }
    // The volume's own name reaches it wherever it is mounted, a drive
    // letter or a folder; opened without its last backslash, it is the device.
    std::wstring volume(MAX_PATH + 1, L'\0');
    if (!GetVolumeNameForVolumeMountPointW(mountPoint.c_str(), volume.data(),
                                           static_cast<DWORD>(volume.size()))) {
        return false;
    }
    volume.resize(volume.find(L'\0'));
    if (!volume.empty() && volume.back() == L'\\') {
        volume.pop_back();
    }
    // No access asked: the query needs none, so it works without elevation.
    const UniqueHandle device(CreateFileW(volume.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
    if (!device) {
        return false;
    }
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceSeekPenaltyProperty;
    query.QueryType = PropertyStandardQuery;
    DEVICE_SEEK_PENALTY_DESCRIPTOR penalty{};
    DWORD returned = 0;
    if (!DeviceIoControl(device.get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &penalty,
                         sizeof penalty, &returned, nullptr) ||
        returned < sizeof penalty) {
        return false;
    }
    return penalty.IncursSeekPenalty != FALSE;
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
