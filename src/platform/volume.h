#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The root of the drive the program looks at: on Windows that of the drive
// Windows is installed on ("C:\" or "D:\" alike), on Linux "/".
std::string systemDrivePath();

// The space of the volume holding `path`, or nothing when the query fails.
// `available` is what the calling user may still write, which quotas and
// reserved blocks can make smaller than what is free. Any thread.
std::optional<std::filesystem::space_info> queryVolumeSpace(const std::string& path);

// Whether `path` is where a volume is mounted (a drive's root), so that a
// scan of it meets the volume's whole used space; false when unknown.
bool isVolumeRoot(const std::string& path);

// A volume the user may scan: where it is, and how the list names it.
struct MountedVolume {
    std::string path;
    std::string label;
    bool operator==(const MountedVolume&) const = default;
};

// The volumes mounted now, the system drive first: on Linux the file
// systems of the mount table that hold files (no pseudo or in-memory ones,
// no bind mounts, each once); on Windows the fixed and removable drives.
std::vector<MountedVolume> mountedVolumes();
