#pragma once

#include "platform/file_identity.h"
#include "platform/windows/reparse_rules.h"
#include "platform/windows/unique_handle.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One entry of a folder as its listing reports it.
struct ListedEntry {
    std::wstring_view name; // exactly as listed, valid while the listing lives
    ListedAttributes attributes;
    std::uint64_t size = 0;   // the listing's end-of-file figure; 0 for folders
    std::uint64_t fileId = 0; // 0 where the file system has no file ids
};

// The whole listing of one folder, read when it is made (FileIdBothDirectoryInfo
// in large batches), so no handle stays open while the caller goes deeper.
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

    // `path` is an extended path (\\?\...).
    FolderListing(const std::wstring& path, AtLink atLink, Keep keep = Keep::Closed);

    bool opened() const { return opened_; }
    // Why the folder could not be opened: the system's error number.
    unsigned long openError() const { return openError_; }
    // The folder could not be opened because access was denied.
    bool accessDenied() const;
    // The listing stopped part way for another reason than its end.
    bool failed() const { return failed_; }
    // The volume and file number of the folder itself, when it opened.
    const std::optional<FileIdentity>& identity() const { return identity_; }

    // The next entry other than "." and ".."; false after the last.
    bool next(ListedEntry& entry);

  private:
    UniqueHandle held_;
    std::vector<char> records_; // FILE_ID_BOTH_DIR_INFO records, each NextEntryOffset bytes long
    std::size_t next_ = 0;
    std::optional<FileIdentity> identity_;
    bool opened_ = false;
    unsigned long openError_ = 0;
    bool failed_ = false;
};

// The volume and file number of what `path` names, following links; nothing
// when it cannot be opened.
std::optional<FileIdentity> identityOf(const std::wstring& path);
