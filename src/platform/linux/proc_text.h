#pragma once

#include "platform/memory.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Readers of the text files under /proc, apart from the files themselves so
// they can be checked against samples.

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
