#include "platform/volume.h"

#include "platform/windows/wide_text.h"

#include <windows.h>

std::string systemDrivePath() {
    return "C:\\";
}

std::optional<std::filesystem::space_info> queryVolumeSpace(const std::string& path) {
    ULARGE_INTEGER available;
    ULARGE_INTEGER capacity;
    ULARGE_INTEGER free;
    if (GetDiskFreeSpaceExW(toWide(path).c_str(), &available, &capacity, &free) == 0) {
        return std::nullopt;
    }
    return std::filesystem::space_info{
        .capacity = capacity.QuadPart, .free = free.QuadPart, .available = available.QuadPart};
}
