#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>

// What tells one file from another on a machine, whatever its names: the
// volume (device) and the file's number on it (inode, or file id). ReFS and
// Dev Drive number files with 128 bits: their high half is `inodeHigh`, 0
// wherever numbers have 64 bits. Kept only for files that may have other
// names, so the wider number costs nothing per ordinary file.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t inodeHigh = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// Every bit of the numbers mixed into every bit of the hash: the file
// numbers of one folder often differ in their low bits only, and a table
// that keeps the low bits of the hash would crowd them together.
struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& id) const noexcept {
        std::uint64_t mixed =
            id.inode ^ (id.device * 0x9e3779b97f4a7c15ULL) ^ (id.inodeHigh * 0xc2b2ae3d27d4eb4fULL);
        mixed ^= mixed >> 33;
        mixed *= 0xff51afd7ed558ccdULL;
        mixed ^= mixed >> 33;
        return static_cast<std::size_t>(mixed);
    }
};
