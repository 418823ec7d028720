#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The root of the drive the program looks at: "C:\" on Windows, "/" on Linux.
std::string systemDrivePath();

// The space of the volume holding `path`, or nothing when the query fails.
// `available` is what the calling user may still write, which quotas and
// reserved blocks can make smaller than what is free. Any thread.
std::optional<std::filesystem::space_info> queryVolumeSpace(const std::string& path);
