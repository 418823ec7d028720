#include "platform/volume.h"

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
