#pragma once

#include "platform/file_identity.h"

#include <cstdint>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>

// Which mount a file belongs to, for the walks that must stay on one file
// system. A bind mount shares its device with the folder it sits in, so only
// the mount ID tells it apart; where the kernel gives none (before Linux 5.8),
// the device alone has to do.
struct MountIdentity {
    std::uint64_t device = 0;
    std::optional<std::uint64_t> mountId;
    bool operator==(const MountIdentity&) const = default;
};

// The statx fields to ask for, besides their own, for mountIdentityOf.
inline constexpr unsigned int mountIdentityFields = STATX_MNT_ID;

inline MountIdentity mountIdentityOf(const struct statx& info) {
    MountIdentity mount{makedev(info.stx_dev_major, info.stx_dev_minor), std::nullopt};
    if ((info.stx_mask & STATX_MNT_ID) != 0) {
        mount.mountId = info.stx_mnt_id;
    }
    return mount;
}

inline FileIdentity fileIdentityOf(const struct statx& info) {
    return {makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino};
}
