#pragma once

#include <string>
#include <string_view>

// Where this Windows is installed: its drive ("D:", no separator) and its
// folder ("D:\\Windows"). Windows need not be on drive C:, so neither is
// ever assumed while the system can tell.
struct SystemFolders {
    std::string drive;
    std::string windows;
    bool operator==(const SystemFolders&) const = default;
};

// Decides from what the system reported: `windowsDirectory` as
// GetSystemWindowsDirectoryW gave it (empty when the call failed) and the
// SystemDrive variable (null when unset). The Windows folder's own drive
// wins over the variable, which the user may have changed; the variable
// serves when the folder is not on a drive letter; drive C: only when
// neither tells anything.
SystemFolders systemFoldersFrom(std::wstring_view windowsDirectory, const char* systemDrive);

// This machine's, asked once of the system and kept: they cannot change
// while the program runs. Any thread.
const SystemFolders& systemFolders();
