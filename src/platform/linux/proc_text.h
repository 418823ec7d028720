#pragma once

#include "platform/memory.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Readers of the text files under /proc, apart from the files themselves so
// they can be checked against samples.

// The whole of a small text file; empty when it cannot be read.
std::string readWholeFile(const std::string& path);

// MemTotal and MemAvailable of /proc/meminfo, and the load they give rounded
// to the nearest percent; nothing when either line is missing.
std::optional<MemoryStatus> parseMemInfo(std::string_view text);

// One line of /proc/PID/maps.
struct MappedRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint32_t deviceMajor = 0;
    std::uint32_t deviceMinor = 0;
    std::uint64_t inode = 0; // 0 for anonymous memory
    std::string path;        // may end in " (deleted)" or name a pseudo-file such as "[heap]"
};

std::optional<MappedRange> parseMapsLine(std::string_view line);

// One line of /proc/self/mountinfo.
struct MountEntry {
    std::uint64_t id = 0;
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::string root;           // the folder of the filesystem that is mounted
    std::string mountPoint;     // where it shows
    std::string fileSystemType; // "ext4", "proc", "tmpfs"...
    std::string source;         // "/dev/sda1", or the pseudo file system's name
};

std::vector<MountEntry> parseMountInfo(std::string_view text);

// The mounts worth offering for a scan, in the table's order: the whole of
// a file system on a disk or a network share (a bind mount of one of its
// folders, a pseudo or in-memory file system, a snap's image are left out),
// each file system once, under its first mount point.
std::vector<MountEntry> scannableMounts(const std::vector<MountEntry>& mounts);
