/*
 * Answers questions about volumes: the system drive's root, the space on a volume, whether a path
 * is a volume's root, and which local drives are mounted. Paths come in and go out as UTF-8 and
 * are widened for the Win32 calls.
 */
#include "platform/volume.h"

#include "platform/windows/system_folders.h"
#include "platform/windows/wide_text.h"

#include <windows.h>

std::string systemDrivePath() {
    return systemFolders().drive + "\\";
}

std::optional<std::filesystem::space_info> queryVolumeSpace(const std::string& path) {
    ULARGE_INTEGER available;
    ULARGE_INTEGER capacity;
    ULARGE_INTEGER free;
    if (GetDiskFreeSpaceExW(toWide(path).c_str(), &available, &capacity, &free) == 0) {
        return std::nullopt;
    }
    // Available is what the calling user may still take, which a quota can make less than free.
    return std::filesystem::space_info{
        .capacity = capacity.QuadPart, .free = free.QuadPart, .available = available.QuadPart};
}

// The volume's own path for `path` is `path` itself only at a drive's
// root or a folder a volume is mounted on.
bool isVolumeRoot(const std::string& path) {
    const std::wstring wide = toWide(path);
    wchar_t volume[MAX_PATH + 1] = {};
    if (GetVolumePathNameW(wide.c_str(), volume, MAX_PATH + 1) == 0) {
        return false;
    }
    std::wstring given = wide;
    // GetVolumePathNameW's answer ends in a backslash, so "D:\Data" is compared as "D:\Data\",
    // whose volume is "D:\" unless one is mounted there.
    if (given.empty() || given.back() != L'\\') {
        given += L'\\';
    }
    return CompareStringOrdinal(given.c_str(), -1, volume, -1, TRUE) == CSTR_EQUAL;
}

std::vector<MountedVolume> mountedVolumes() {
    std::vector<MountedVolume> volumes;
    const DWORD drives = GetLogicalDrives();
    for (int letter = 0; letter < 26; ++letter) {
        // Bit 0 stands for A:, so bit 2 stands for C:.
        if ((drives & (1u << letter)) == 0) {
            continue;
        }
        const std::wstring root{static_cast<wchar_t>(L'A' + letter), L':', L'\\'};
        const UINT type = GetDriveTypeW(root.c_str());
        if (type != DRIVE_FIXED && type != DRIVE_REMOVABLE) {
            continue;
        }
        wchar_t name[MAX_PATH + 1] = {};
        // A drive whose label is empty or cannot be read is still listed, by its path alone.
        const bool named = GetVolumeInformationW(root.c_str(), name, MAX_PATH + 1, nullptr, nullptr, nullptr,
                                                 nullptr, 0) != 0 &&
                           name[0] != L'\0';
        const std::string path = toUtf8(root);
        MountedVolume volume{path, named ? path + "  (" + toUtf8(name) + ")" : path};
        // The system's drive goes to the front and the others keep letter order: with the system
        // on D:, drives C, D and E come out as D, C, E.
        volumes.insert(path == systemDrivePath() ? volumes.begin() : volumes.end(), std::move(volume));
    }
    return volumes;
}
