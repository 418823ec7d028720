#include "platform/volume.h"

#include "platform/linux/proc_text.h"

#include <fstream>
#include <sstream>
#include <system_error>

std::string systemDrivePath() {
    return "/";
}

std::optional<std::filesystem::space_info> queryVolumeSpace(const std::string& path) {
    std::error_code error;
    const auto space = std::filesystem::space(std::filesystem::path(path), error);
    if (error) {
        return std::nullopt;
    }
    return space;
}

std::vector<MountedVolume> mountedVolumes() {
    std::ifstream file("/proc/self/mountinfo");
    std::ostringstream text;
    text << file.rdbuf();
    std::vector<MountedVolume> volumes;
    for (const MountEntry& mount : scannableMounts(parseMountInfo(text.str()))) {
        MountedVolume volume{mount.mountPoint,
                             mount.mountPoint + "  (" + mount.fileSystemType + ", " + mount.source + ")"};
        // The root first, wherever the table lists it.
        volumes.insert(mount.mountPoint == "/" ? volumes.begin() : volumes.end(), std::move(volume));
    }
    return volumes;
}
