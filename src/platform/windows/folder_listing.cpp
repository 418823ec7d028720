/*
 * Lists a folder through an open handle, or through a name search where the file system refuses
 * the handle listings, and turns each record into one entry form. next() takes the waiting record
 * and asks readBatch() for more when none waits; readBatch() may step down to a lesser method as
 * long as nothing has been read, and end() closes the listing for good. Entry names point into the
 * listing's own buffers, so the next read overwrites them. The free functions open folders,
 * identify files and judge whether a volume can have hard links.
 */
#include "platform/windows/folder_listing.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <windows.h>

namespace {

// As large as FindFirstFileEx's large fetch asks for.
constexpr DWORD batchSize = 64 * 1024;

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The path the system reaches an open folder by, ending in a backslash, for
// FindFirstFileExW; empty when it cannot tell.
std::wstring pathOfOpen(HANDLE folder) {
    // A volume without a drive letter or mount point has no DOS path, so its GUID path is tried
    // next.
    for (const DWORD volumeName : {VOLUME_NAME_DOS, VOLUME_NAME_GUID}) {
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length = GetFinalPathNameByHandleW(
                folder, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED | volumeName);
            if (length == 0) {
                break;
            }
            // On success the length leaves out the terminating null and so is below the buffer's
            // size; a buffer too small gets the size needed, null included. A path of 300
            // characters first answers 301, then 300 with the buffer at 301.
            if (length < path.size()) {
                path.resize(length);
                return path.back() == L'\\' ? path : path + L'\\';
            }
            path.resize(length); // the size asked for, the terminating null included
        }
    }
    return {};
}

} // namespace

UniqueHandle openFolder(const std::wstring& path, FolderListing::AtLink atLink, FolderListing::Keep keep,
                        FolderListing::AccessTime accessTime) {
    // CreateFileW opens a folder only with backup semantics. The reparse flag opens a link itself
    // instead of its target.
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
            // All ones in both halves tells the system to stop updating the access time for work
            // done through this handle, so it must be set before the first read. The result is not
            // checked: the folder is listed either way.
            FILETIME unchanged{.dwLowDateTime = 0xFFFFFFFF, .dwHighDateTime = 0xFFFFFFFF};
            SetFileTime(folder.get(), nullptr, &unchanged, nullptr);
            return folder;
        }
        // Only a denial can come from the extra right asked for. Any other error would meet the
        // second attempt too, so the empty handle goes back at once.
        if (GetLastError() != ERROR_ACCESS_DENIED) {
            return folder;
        }
    }
    return UniqueHandle(CreateFileW(path.c_str(), access, sharing, nullptr, OPEN_EXISTING, flags, nullptr));
}

bool volumeMayHaveHardLinks(std::wstring_view fileSystem, unsigned long flags) {
    if ((flags & FILE_SUPPORTS_HARD_LINKS) != 0) {
        return true;
    }
    // Whole names are compared, ignoring case, so "fat32" matches. A name not in this list falls
    // through to true, the answer that rules nothing out.
    for (const std::wstring_view linkless : {L"FAT", L"FAT12", L"FAT16", L"FAT32", L"exFAT"}) {
        if (CompareStringOrdinal(fileSystem.data(), static_cast<int>(fileSystem.size()), linkless.data(),
                                 static_cast<int>(linkless.size()), TRUE) == CSTR_EQUAL) {
            return false;
        }
    }
    return true;
}

bool volumeMayHaveHardLinks(const std::wstring& path) {
    // The volume's root can be as long as the path itself when a volume is mounted there, hence
    // room for a closing backslash and the null.
    std::wstring volume(std::max<std::size_t>(path.size() + 2, MAX_PATH + 1), L'\0');
    if (GetVolumePathNameW(path.c_str(), volume.data(), static_cast<DWORD>(volume.size())) == 0) {
        return true;
    }
    // The call does not return a length, so the string is cut at the first null.
    volume.resize(volume.find(L'\0'));
    DWORD flags = 0;
    wchar_t fileSystem[MAX_PATH + 1] = {};
    if (GetVolumeInformationW(volume.c_str(), nullptr, 0, nullptr, nullptr, &flags, fileSystem,
                              MAX_PATH + 1) == 0) {
        return true;
    }
    return volumeMayHaveHardLinks(fileSystem, flags);
}

std::optional<ListingMethod> methodAfterRefusal(ListingMethod method, unsigned long error) {
    switch (error) {
    // What file systems answer for a class of information they do not know:
    // STATUS_INVALID_INFO_CLASS, STATUS_INVALID_PARAMETER, STATUS_NOT_SUPPORTED,
    // STATUS_INVALID_DEVICE_REQUEST or STATUS_NOT_IMPLEMENTED; Wine, for a
    // class it has not implemented, ERROR_CALL_NOT_IMPLEMENTED.
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_LEVEL:
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
    case ERROR_CALL_NOT_IMPLEMENTED:
        break;
    default:
        return std::nullopt;
    }
    // Each refusal moves one step down: ExtendedIds to Ids, Ids to Find. Nothing follows Find, so
    // readBatch()'s retries are bound to stop.
    switch (method) {
    case ListingMethod::ExtendedIds:
        return ListingMethod::Ids;
    case ListingMethod::Ids:
        return ListingMethod::Find;
    case ListingMethod::Find:
        break;
    }
    return std::nullopt;
}

FolderListing::FolderListing(const std::wstring& path, AtLink atLink, Keep keep, AccessTime accessTime,
                             ListingMethod first)
    : path_(path), method_(first) {
    UniqueHandle folder = openFolder(path, atLink, keep, accessTime);
    if (!folder) {
        // Read straight after the failed open, before another system call can replace it. ended_
        // is still true here, so next() returns false at once.
        openError_ = GetLastError();
        return;
    }
    open(std::move(folder), keep);
}

// No path is known here, so path_ stays empty until readFound() has to ask the handle for it. An
// empty handle leaves the listing ended and not opened, as the default constructor does.
FolderListing::FolderListing(UniqueHandle folder, Keep keep) {
    if (folder) {
        open(std::move(folder), keep);
    }
}

void FolderListing::open(UniqueHandle folder, Keep keep) {
    opened_ = true;
    // Must come before the move below, which empties `folder`.
    identity_ = identityOfOpen(folder.get());
    folder_ = std::move(folder);
    hold_ = keep == Keep::Held;
    ended_ = false;
}

void FolderListing::end(unsigned long error) {
    // A search that matches nothing, in a drive's root without "." and "..",
    // is an empty folder.
    failed_ =
        error != ERROR_NO_MORE_FILES && !(method_ == ListingMethod::Find && error == ERROR_FILE_NOT_FOUND);
    // From here on readBatch() returns false without asking the system again.
    ended_ = true;
    batch_ = {};
    found_.reset();
    if (!hold_) {
        folder_ = UniqueHandle();
    }
}

bool FolderListing::readBatch() {
    for (;;) {
        if (ended_) {
            return false;
        }
        if (method_ == ListingMethod::Find) {
            return readFound();
        }
        batch_.resize(batchSize);
        const FILE_INFO_BY_HANDLE_CLASS kind =
            method_ == ListingMethod::ExtendedIds ? FileIdExtdDirectoryInfo : FileIdBothDirectoryInfo;
        // The handle remembers its position, so each call goes on where the last batch stopped;
        // the end arrives as the error ERROR_NO_MORE_FILES.
        if (GetFileInformationByHandleEx(folder_.get(), kind, batch_.data(), batchSize) != 0) {
            anyRead_ = true;
            next_ = 0;
            return true;
        }
        const DWORD error = GetLastError();
        // Once a batch has come, another method would start again at the first entry and report
        // entries twice. The same error then ends the listing as a failure.
        const auto next = anyRead_ ? std::nullopt : methodAfterRefusal(method_, error);
        if (!next) {
            end(error);
            return false;
        }
        method_ = *next;
    }
}

bool FolderListing::readFound() {
    if (found_) {
        if (FindNextFileW(found_.get(), &foundEntry_) == 0) {
            end(GetLastError());
            return false;
        }
        foundPending_ = true;
        return true;
    }
    if (anyRead_) {
        return false;
    }
    // FindFirstFileExW takes a name pattern, not a handle, so a folder given by handle needs its
    // path first.
    if (path_.empty()) {
        path_ = pathOfOpen(folder_.get());
        if (path_.empty()) {
            end(GetLastError());
            return false;
        }
    }
    std::wstring pattern = path_;
    if (!pattern.empty() && pattern.back() != L'\\') {
        pattern += L'\\';
    }
    pattern += L'*';
    found_ = UniqueFind(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &foundEntry_,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    anyRead_ = true;
    if (!found_) {
        end(GetLastError());
        return false;
    }
    // Starting the search already delivers the first entry. It has to be taken before
    // FindNextFileW overwrites it.
    foundPending_ = true;
    return true;
}

bool FolderListing::accessDenied() const {
    return openError_ == ERROR_ACCESS_DENIED;
}

namespace {

// The fields both id listings share, from one record of either.
template <typename Record> void takeCommon(const Record& record, ListedEntry& entry) {
    const DWORD attributes = record.FileAttributes;
    // The record gives the length in bytes and no terminating null: 10 bytes make a name of 5
    // characters. The view points into batch_.
    entry.name = std::wstring_view(record.FileName, record.FileNameLength / sizeof(wchar_t));
    entry.attributes.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.attributes.reparsePoint = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    entry.size = entry.attributes.directory ? 0 : static_cast<std::uint64_t>(record.EndOfFile.QuadPart);
    entry.allocated =
        entry.attributes.directory ? 0 : static_cast<std::uint64_t>(record.AllocationSize.QuadPart);
    entry.times = {.created = record.CreationTime.QuadPart,
                   .accessed = record.LastAccessTime.QuadPart,
                   .written = record.LastWriteTime.QuadPart,
                   .changed = record.ChangeTime.QuadPart};
}

std::int64_t ticksOf(const FILETIME& time) {
    // Joins the two halves: high 1 and low 5 give 4294967301. The low half is widened unsigned, so
    // its top bit cannot spread into the high one.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}

} // namespace

void FolderListing::takeRecord(ListedEntry& entry) {
    const char* at = batch_.data() + next_;
    if (method_ == ListingMethod::ExtendedIds) {
        const auto& record = *reinterpret_cast<const FILE_ID_EXTD_DIR_INFO*>(at);
        // Offsets count from the current record, not from the batch's start: at 120 with an offset
        // of 136, the next record is at 256. An offset of 0 marks the batch's last record, and
        // usedUp makes next() read another batch.
        next_ = record.NextEntryOffset == 0 ? usedUp : next_ + record.NextEntryOffset;
        takeCommon(record, entry);
        entry.attributes.reparseTag = entry.attributes.reparsePoint ? record.ReparsePointTag : 0;
        // The 128-bit id is an array of 16 bytes with the low half first. identityOfOpen() splits
        // it the same way, so ids from both can be compared.
        std::memcpy(&entry.fileId.low, record.FileId.Identifier, sizeof entry.fileId.low);
        std::memcpy(&entry.fileId.high, record.FileId.Identifier + 8, sizeof entry.fileId.high);
        return;
    }
    const auto& record = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
    next_ = record.NextEntryOffset == 0 ? usedUp : next_ + record.NextEntryOffset;
    takeCommon(record, entry);
    // For a reparse point the listing puts the tag where the extended
    // attributes' size would be.
    entry.attributes.reparseTag = entry.attributes.reparsePoint ? record.EaSize : 0;
    entry.fileId = {.low = static_cast<std::uint64_t>(record.FileId.QuadPart), .high = 0};
}

void FolderListing::takeFound(ListedEntry& entry) {
    foundPending_ = false;
    const WIN32_FIND_DATAW& found = foundEntry_;
    const DWORD attributes = found.dwFileAttributes;
    entry.name = found.cFileName;
    entry.attributes.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.attributes.reparsePoint = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // dwReserved0 holds a tag only when the reparse attribute is set; otherwise its content means
    // nothing.
    entry.attributes.reparseTag = entry.attributes.reparsePoint ? found.dwReserved0 : 0;
    const std::uint64_t size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    entry.size = entry.attributes.directory ? 0 : size;
    entry.allocated = entry.size;
    // No change time in this listing: the last write stands for it.
    entry.times = {.created = ticksOf(found.ftCreationTime),
                   .accessed = ticksOf(found.ftLastAccessTime),
                   .written = ticksOf(found.ftLastWriteTime),
                   .changed = ticksOf(found.ftLastWriteTime)};
    // Clears whatever id the caller's entry held from an earlier read, so known() is false.
    entry.fileId = {};
}

bool FolderListing::next(ListedEntry& entry) {
    for (;;) {
        const bool waiting = method_ == ListingMethod::Find ? foundPending_ : next_ != usedUp;
        if (!waiting && !readBatch()) {
            return false;
        }
        // method_ is looked at again because readBatch() may just have changed it, for example
        // from Ids to Find.
        if (method_ == ListingMethod::Find) {
            takeFound(entry);
        } else {
            takeRecord(entry);
        }
        // Skipped entries loop back, so a batch holding nothing but these two leads to another
        // read rather than to a false end.
        if (entry.name == L"." || entry.name == L"..") {
            continue;
        }
        return true;
    }
}

std::optional<FileIdentity> identityOfOpen(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(handle, &info) == 0) {
        return std::nullopt;
    }
    FileIdentity identity{.device = info.dwVolumeSerialNumber,
                          .inode =
                              (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                          .inodeHigh = 0};
    // The whole number where the file system has one of 128 bits; the
    // volume stays the one above, which every listing of the walk shares.
    FILE_ID_INFO wide;
    // Where this class is not supported the call fails, and the 64-bit number taken above stands
    // with a high half of 0.
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &wide, sizeof wide) != 0) {
        std::memcpy(&identity.inode, wide.FileId.Identifier, sizeof identity.inode);
        std::memcpy(&identity.inodeHigh, wide.FileId.Identifier + 8, sizeof identity.inodeHigh);
    }
    return identity;
}

std::optional<FileIdentity> identityOf(const std::wstring& path) {
    // Asking for attributes alone lets the open succeed even while another program has the file
    // open without sharing. Backup semantics lets the path name a folder too.
    const UniqueHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file ? identityOfOpen(file.get()) : std::nullopt;
}
