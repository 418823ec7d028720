/*
 * Works out the system's drive and Windows folder, with a fallback for each answer that is
 * missing. The decision is a function of its inputs alone; a second function feeds it the real
 * answers once and keeps the result.
 */
#include "platform/windows/system_folders.h"

#include "platform/windows/wide_text.h"

#include <cstdlib>
#include <windows.h>

namespace {

bool isDriveLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

wchar_t upper(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// "X:\..." or "X:/...": a folder on a drive letter, nothing relative.
bool isOnDriveLetter(std::wstring_view path) {
    return path.size() >= 3 && isDriveLetter(path[0]) && path[1] == L':' &&
           (path[2] == L'\\' || path[2] == L'/');
}

} // namespace

SystemFolders systemFoldersFrom(std::wstring_view windowsDirectory, const char* systemDrive) {
    // Stops at three characters so that "C:\" keeps its separator, while "D:\Windows\" becomes
    // "D:\Windows".
    while (windowsDirectory.size() > 3 &&
           (windowsDirectory.back() == L'\\' || windowsDirectory.back() == L'/')) {
        windowsDirectory.remove_suffix(1);
    }
    const std::string_view variable = systemDrive != nullptr ? systemDrive : "";
    std::wstring drive;
    if (isOnDriveLetter(windowsDirectory)) {
        drive = {upper(windowsDirectory[0]), L':'};
    } else if (variable.size() == 2 && isDriveLetter(static_cast<wchar_t>(variable[0])) &&
               variable[1] == ':') {
        drive = {upper(static_cast<wchar_t>(variable[0])), L':'};
    } else {
        // Where Windows puts itself unless told otherwise.
        drive = L"C:";
    }
    // A network path is kept as the folder, though the drive then comes from the variable or C:.
    // An empty folder with the variable "e:" gives "E:" and "E:\Windows".
    const bool absolute = isOnDriveLetter(windowsDirectory) || windowsDirectory.starts_with(L"\\\\");
    return {.drive = toUtf8(drive),
            .windows = absolute ? toUtf8(windowsDirectory) : toUtf8(drive) + "\\Windows"};
}

const SystemFolders& systemFolders() {
    static const SystemFolders folders = [] {
        // The system's own Windows folder: GetWindowsDirectoryW gives a
        // private one per user on a terminal server.
        std::wstring directory(MAX_PATH, L'\0');
        UINT length = GetSystemWindowsDirectoryW(directory.data(), static_cast<UINT>(directory.size()));
        // When the buffer is too small, the length returned is the size needed, terminator
        // included; on success it leaves the terminator out.
        if (length >= directory.size()) {
            directory.resize(length);
            length = GetSystemWindowsDirectoryW(directory.data(), static_cast<UINT>(directory.size()));
        }
        // A failed call leaves an empty directory, which leads to the fallbacks.
        directory.resize(length < directory.size() ? length : 0);
        return systemFoldersFrom(directory, std::getenv("SystemDrive"));
    }();
    return folders;
}
