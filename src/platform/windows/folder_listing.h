#pragma once

#include "platform/file_identity.h"
#include "platform/windows/reparse_rules.h"
#include "platform/windows/unique_handle.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An entry's times as FILETIME values: 100-nanosecond ticks since 1601,
// 0 where the file system keeps no such time.
struct FileTimes {
    std::int64_t created = 0;
    std::int64_t accessed = 0;
    std::int64_t written = 0;
    std::int64_t changed = 0; // its data or its attributes, name or links
};

// One entry of a folder as its listing reports it.
struct ListedEntry {
    std::wstring_view name; // exactly as listed, valid until the listing reads its next entry
    ListedAttributes attributes;
    std::uint64_t size = 0;      // the listing's end-of-file figure; 0 for folders
    std::uint64_t allocated = 0; // what it takes up on the disk; 0 for folders
    std::uint64_t fileId = 0;    // 0 where the file system has no file ids
    FileTimes times;
};

// The listing of one folder, read in large batches (FileIdBothDirectoryInfo)
// as the caller goes through it, so a large folder is never held whole. The
// folder stays open only until its last entry has been read, unless it is
// held (Keep::Held).
class FolderListing {
  public:
    // Whether the folder's own place may be a link that is followed: the
    // root of a walk yes, anything found inside one no.
    enum class AtLink { Follow, Stay };

    // A listing of nothing, for a folder that is not opened.
    FolderListing() = default;
    // Whether the folder stays open, so that it can be neither renamed nor
    // replaced (by a link, say) while the caller works inside it.
    enum class Keep { Closed, Held };
    // Whether listing the folder may move its last access time, as any
    // listing does where the file system keeps that time, or the time is
    // held where the system lets the caller hold it.
    enum class AccessTime { Moves, Held };

    // `path` is an extended path (\\?\...).
    FolderListing(const std::wstring& path, AtLink atLink, Keep keep = Keep::Closed,
                  AccessTime accessTime = AccessTime::Moves);
    // Lists a folder already opened by `openFolder`, which it keeps or closes.
    FolderListing(UniqueHandle folder, Keep keep);

    bool opened() const { return opened_; }
    // Why the folder could not be opened: the system's error number.
    unsigned long openError() const { return openError_; }
    // The folder could not be opened because access was denied.
    bool accessDenied() const;
    // The listing stopped part way for another reason than its end; known
    // once next() has returned false.
    bool failed() const { return failed_; }
    // The volume and file number of the folder itself, when it opened.
    const std::optional<FileIdentity>& identity() const { return identity_; }

    // The next entry other than "." and ".."; false after the last.
    bool next(ListedEntry& entry);

  private:
    void open(UniqueHandle folder, Keep keep);
    // Reads the next batch; false at the end of the listing or on failure.
    bool readBatch();

    static constexpr std::size_t usedUp = static_cast<std::size_t>(-1);

    UniqueHandle folder_; // open until the listing ends, unless held
    bool hold_ = false;
    bool ended_ = true;         // no more to read: the end, a failure, or never opened
    std::vector<char> batch_;   // FILE_ID_BOTH_DIR_INFO records as the system wrote them
    std::size_t next_ = usedUp; // offset of the next record in the batch
    std::optional<FileIdentity> identity_;
    bool opened_ = false;
    unsigned long openError_ = 0;
    bool failed_ = false;
};

// Opens the folder as FolderListing does, to look at it before it is listed;
// GetLastError tells why on failure.
UniqueHandle openFolder(const std::wstring& path, FolderListing::AtLink atLink, FolderListing::Keep keep,
                        FolderListing::AccessTime accessTime = FolderListing::AccessTime::Moves);

// The volume and file number of what `path` names, following links; nothing
// when it cannot be opened.
std::optional<FileIdentity> identityOf(const std::wstring& path);

// The volume and file number of what `handle` has open.
std::optional<FileIdentity> identityOfOpen(HANDLE handle);
