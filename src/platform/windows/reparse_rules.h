#pragma once

#include <cstdint>

// What the walk and the junk cleaner make of an entry that a folder listing
// reports, from the listing's attributes and reparse tag alone: no entry is
// ever opened to decide, so cloud placeholders are never downloaded.

// FILE_ATTRIBUTE_DIRECTORY and FILE_ATTRIBUTE_REPARSE_POINT, as the listing
// reports them.
struct ListedAttributes {
    bool directory = false;
    bool reparsePoint = false;
    std::uint32_t reparseTag = 0; // meaningful only for a reparse point
};

// A reparse point whose tag keeps ordinary data in place, as the cloud-file,
// deduplication and compression-overlay filters do. Every other tag, and a
// tag of 0 (which Wine reports for its links), stands for a link or a mount.
bool holdsDataInPlace(std::uint32_t reparseTag);

// A symbolic link to a file (IO_REPARSE_TAG_SYMLINK), which a walk counts
// as nothing, like any link; other tags on a file hold its data in place.
bool isFileLinkTag(std::uint32_t reparseTag);

// A folder's mount point (IO_REPARSE_TAG_MOUNT_POINT): a junction to another
// folder, or a volume mounted there. Only its target tells which.
bool isMountPointTag(std::uint32_t reparseTag);

enum class WalkRole {
    File,             // counted with the listing's size, unless it is a link (isFileLinkTag)
    Folder,           // entered
    FolderNotEntered, // a link, junction or mount point: listed, not entered
};
WalkRole walkRoleOf(const ListedAttributes& entry);

enum class CleanerRole {
    File,             // counted with the listing's size; deleted (a link to a file goes as itself)
    Folder,           // measured inside, emptied and removed
    FolderNotEntered, // a folder that is a reparse point of any tag: counts nothing,
                      // removed as itself, which never touches a link's target
};
CleanerRole cleanerRoleOf(const ListedAttributes& entry);
