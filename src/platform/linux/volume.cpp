#include "platform/volume.h"

#include "platform/linux/proc_text.h"

#include <sys/stat.h>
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

// The root of a file system is on another device than its parent folder,
// or is its own parent ("/").
bool isVolumeRoot(const std::string& path) {
    struct stat folder {};
    struct stat parent {};
    if (stat(path.c_str(), &folder) != 0 || stat((path + "/..").c_str(), &parent) != 0) {
        return false;
    }
    return folder.st_dev != parent.st_dev || folder.st_ino == parent.st_ino;
}

std::vector<MountedVolume> mountedVolumes() {
    std::vector<MountedVolume> volumes;
    for (const MountEntry& mount : scannableMounts(parseMountInfo(readWholeFile("/proc/self/mountinfo")))) {
        MountedVolume volume{mount.mountPoint,
                             mount.mountPoint + "  (" + mount.fileSystemType + ", " + mount.source + ")"};
        // The root first, wherever the table lists it.
        volumes.insert(mount.mountPoint == "/" ? volumes.begin() : volumes.end(), std::move(volume));
    }
    return volumes;
}
