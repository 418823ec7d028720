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

// A file's number on its volume: all 128 bits where the file system has
// them (ReFS, Dev Drive), else the 64-bit number in `low`; both 0 where the
// listing gives none.
struct FileId {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    bool known() const { return low != 0 || high != 0; }
    auto operator<=>(const FileId&) const = default;
};

// The number of the file `identity` names.
inline FileId fileIdOf(const FileIdentity& identity) {
    return {identity.inode, identity.inodeHigh};
}

// One entry of a folder as its listing reports it.
struct ListedEntry {
    std::wstring_view name; // exactly as listed, valid until the listing reads its next entry
    ListedAttributes attributes;
    std::uint64_t size = 0;      // the listing's end-of-file figure; 0 for folders
    std::uint64_t allocated = 0; // what it takes up on the disk; 0 for folders
    FileId fileId = {};
    FileTimes times;
};

// How a folder is read, best first. Every file system Windows ships answers
// the first two; some others (WebDAV, the shared folders of virtual
// machines, older SMB servers, third-party file systems) know neither, yet
// answer FindFirstFileExW, whose entries have no file ids and whose
// allocated size is taken to be the size.
enum class ListingMethod {
    ExtendedIds, // FileIdExtdDirectoryInfo: 128-bit file ids
    Ids,         // FileIdBothDirectoryInfo: 64-bit file ids
    Find,        // FindFirstFileExW, basic information, large fetches
};

// The method to read a folder with after `method` failed with `error` before
// anything was read: the next one when the error says the file system does
// not know that way of listing, nothing when it concerns the folder itself
// (access denied, a network gone), which no other method would read either.
std::optional<ListingMethod> methodAfterRefusal(ListingMethod method, unsigned long error);

// Whether files on a volume of the file system `fileSystem` (as
// GetVolumeInformationW names it), whose flags are `flags`, may have more
// than one name. The listings give no link counts, and asking each file for
// its own costs an open per file, tens of times what listing it costs; so
// the volume rules links out where it can: only the FAT family and exFAT,
// which have no hard links, and say so. Other file systems without the flag
// may still make links (Wine's drives report none and make them).
bool volumeMayHaveHardLinks(std::wstring_view fileSystem, unsigned long flags);

// The same, asked of the volume that holds `path`; true when it cannot be told.
bool volumeMayHaveHardLinks(const std::wstring& path);

// The listing of one folder, read in large batches as the caller goes
// through it, so a large folder is never held whole: by the first method of
// ListingMethod that the folder's file system answers, from `first` on. The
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

    // `path` is an extended path (\\?\...) ending in a backslash. A folder
    // below one listed already may start at the method that one ended up
    // with: a walk stays on one volume, so it would be refused the same.
    FolderListing(const std::wstring& path, AtLink atLink, Keep keep = Keep::Closed,
                  AccessTime accessTime = AccessTime::Moves,
                  ListingMethod first = ListingMethod::ExtendedIds);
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
    // The method the listing reads with, once the first batch is read.
    ListingMethod method() const { return method_; }

    // The next entry other than "." and ".."; false after the last.
    bool next(ListedEntry& entry);

  private:
    void open(UniqueHandle folder, Keep keep);
    // Reads the next batch; false at the end of the listing or on failure.
    bool readBatch();
    // Starts or goes on with FindFirstFileExW; false at the end or on failure.
    bool readFound();
    void end(unsigned long error);
    void takeRecord(ListedEntry& entry);
    void takeFound(ListedEntry& entry);

    static constexpr std::size_t usedUp = static_cast<std::size_t>(-1);

    UniqueHandle folder_; // open until the listing ends, unless held
    std::wstring path_;   // known when listed by path; else asked of the handle if Find needs it
    bool hold_ = false;
    bool ended_ = true; // no more to read: the end, a failure, or never opened
    ListingMethod method_ = ListingMethod::ExtendedIds;
    bool anyRead_ = false;      // a batch came: the method can no longer change
    std::vector<char> batch_;   // the method's records as the system wrote them
    std::size_t next_ = usedUp; // offset of the next record in the batch
    UniqueFind found_;          // the Find method's search
    WIN32_FIND_DATAW foundEntry_{};
    bool foundPending_ = false; // foundEntry_ holds an entry not yet taken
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
