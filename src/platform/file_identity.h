#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

// What tells one file from another on a machine, whatever its names: the
// volume (device) and the file's number on it (inode, or file id).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& id) const noexcept {
        return std::hash<std::uint64_t>{}(id.inode) ^ (std::hash<std::uint64_t>{}(id.device) << 1);
    }
};
