#include "platform/windows/folder_listing.h"

#include <cstddef>
#include <windows.h>

namespace {

// As large as FindFirstFileEx's large fetch asks for.
constexpr DWORD batchSize = 64 * 1024;

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace

UniqueHandle openFolder(const std::wstring& path, FolderListing::AtLink atLink, FolderListing::Keep keep,
                        FolderListing::AccessTime accessTime) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS |
                        (atLink == FolderListing::AtLink::Stay ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    // Without FILE_SHARE_DELETE nobody can rename or delete a held folder.
    const DWORD sharing = keep == FolderListing::Keep::Held ? FILE_SHARE_READ | FILE_SHARE_WRITE : shareAll;
    const DWORD access = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES;
    if (accessTime == FolderListing::AccessTime::Held) {
        // Holding the time takes the right to change the folder's attributes;
        // without it the folder is listed all the same.
        UniqueHandle folder(CreateFileW(path.c_str(), access | FILE_WRITE_ATTRIBUTES, sharing, nullptr,
                                        OPEN_EXISTING, flags, nullptr));
        if (folder) {
            FILETIME unchanged{.dwLowDateTime = 0xFFFFFFFF, .dwHighDateTime = 0xFFFFFFFF};
            SetFileTime(folder.get(), nullptr, &unchanged, nullptr);
            return folder;
        }
        if (GetLastError() != ERROR_ACCESS_DENIED) {
            return folder;
        }
    }
    return UniqueHandle(CreateFileW(path.c_str(), access, sharing, nullptr, OPEN_EXISTING, flags, nullptr));
}

FolderListing::FolderListing(const std::wstring& path, AtLink atLink, Keep keep, AccessTime accessTime) {
    UniqueHandle folder = openFolder(path, atLink, keep, accessTime);
    if (!folder) {
        openError_ = GetLastError();
        return;
    }
    open(std::move(folder), keep);
}

FolderListing::FolderListing(UniqueHandle folder, Keep keep) {
    if (folder) {
        open(std::move(folder), keep);
    }
}

void FolderListing::open(UniqueHandle folder, Keep keep) {
    opened_ = true;
    identity_ = identityOfOpen(folder.get());
    folder_ = std::move(folder);
    hold_ = keep == Keep::Held;
    ended_ = false;
}

bool FolderListing::readBatch() {
    if (ended_) {
        return false;
    }
    batch_.resize(batchSize);
    if (GetFileInformationByHandleEx(folder_.get(), FileIdBothDirectoryInfo, batch_.data(), batchSize) != 0) {
        next_ = 0;
        return true;
    }
    failed_ = GetLastError() != ERROR_NO_MORE_FILES;
    ended_ = true;
    batch_ = {};
    if (!hold_) {
        folder_ = UniqueHandle();
    }
    return false;
}

bool FolderListing::accessDenied() const {
    return openError_ == ERROR_ACCESS_DENIED;
}

bool FolderListing::next(ListedEntry& entry) {
    for (;;) {
        if (next_ == usedUp && !readBatch()) {
            return false;
        }
        const auto& record = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(batch_.data() + next_);
        next_ = record.NextEntryOffset == 0 ? usedUp : next_ + record.NextEntryOffset;
        const std::wstring_view name(record.FileName, record.FileNameLength / sizeof(wchar_t));
        if (name == L"." || name == L"..") {
            continue;
        }
        const DWORD attributes = record.FileAttributes;
        entry.name = name;
        entry.attributes.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.attributes.reparsePoint = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        // For a reparse point the listing puts the tag where the extended
        // attributes' size would be.
        entry.attributes.reparseTag = entry.attributes.reparsePoint ? record.EaSize : 0;
        entry.size = entry.attributes.directory ? 0 : static_cast<std::uint64_t>(record.EndOfFile.QuadPart);
        entry.allocated =
            entry.attributes.directory ? 0 : static_cast<std::uint64_t>(record.AllocationSize.QuadPart);
        entry.times = {.created = record.CreationTime.QuadPart,
                       .accessed = record.LastAccessTime.QuadPart,
                       .written = record.LastWriteTime.QuadPart,
                       .changed = record.ChangeTime.QuadPart};
        entry.fileId = static_cast<std::uint64_t>(record.FileId.QuadPart);
        return true;
    }
}

std::optional<FileIdentity> identityOfOpen(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(handle, &info) == 0) {
        return std::nullopt;
    }
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::optional<FileIdentity> identityOf(const std::wstring& path) {
    const UniqueHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file ? identityOfOpen(file.get()) : std::nullopt;
}
