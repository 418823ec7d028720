#include "platform/windows/reparse_rules.h"

namespace {

// The tags' values as winnt.h has them; spelled out so the rules read the
// same wherever they are compiled and tested.
constexpr std::uint32_t tagDedup = 0x80000013;              // IO_REPARSE_TAG_DEDUP
constexpr std::uint32_t tagCompressionOverlay = 0x80000017; // IO_REPARSE_TAG_WOF
constexpr std::uint32_t tagCloud = 0x9000001A;              // IO_REPARSE_TAG_CLOUD
constexpr std::uint32_t tagCloudMask = 0x0000F000;          // IO_REPARSE_TAG_CLOUD_MASK: CLOUD_1 to CLOUD_F
constexpr std::uint32_t tagSymlink = 0xA000000C;            // IO_REPARSE_TAG_SYMLINK
constexpr std::uint32_t tagMountPoint = 0xA0000003;         // IO_REPARSE_TAG_MOUNT_POINT

} // namespace

bool holdsDataInPlace(std::uint32_t reparseTag) {
    return reparseTag == tagDedup || reparseTag == tagCompressionOverlay ||
           (reparseTag & ~tagCloudMask) == tagCloud;
}

bool isFileLinkTag(std::uint32_t reparseTag) {
    return reparseTag == tagSymlink;
}

bool isMountPointTag(std::uint32_t reparseTag) {
    return reparseTag == tagMountPoint;
}

WalkRole walkRoleOf(const ListedAttributes& entry) {
    if (!entry.directory) {
        return WalkRole::File;
    }
    if (entry.reparsePoint && !holdsDataInPlace(entry.reparseTag)) {
        return WalkRole::FolderNotEntered;
    }
    return WalkRole::Folder;
}

CleanerRole cleanerRoleOf(const ListedAttributes& entry) {
    if (!entry.directory) {
        return CleanerRole::File;
    }
    return entry.reparsePoint ? CleanerRole::FolderNotEntered : CleanerRole::Folder;
}
