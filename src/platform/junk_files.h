#pragma once

#include "platform/file_identity.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>

// The file-system services of the junk cleaner. Every walk below a location
// stays on the location's own filesystem and never follows a symbolic link or
// junction. UI thread only.

// The folders that stand for the four junk locations on this platform.
struct JunkFolderPaths {
    std::string windowsTemp;
    std::string userTemp;
    std::string prefetch;
    std::string updateDownloads;
};

// Answers like getenv: null when the variable is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// Reads WINDIR first, then TEMP, then whatever else the platform needs.
JunkFolderPaths junkFolderPaths(const EnvironmentLookup& getEnvironment);

// True when `path` resolves to a folder that no location may ever empty:
// the root, the user's home folder or a top-level system folder.
bool isProtectedFolder(const std::string& path);

// Bytes of the regular files below `path`. A folder that may not be listed
// counts as empty; any other failure ends the walk with what was counted.
std::uint64_t measureFolderContents(const std::string& path);

// Files some process holds open or has mapped, as found at the moment of the
// call. Empty where the system itself refuses to delete a file in use.
using FilesInUse = std::set<FileIdentity>;
FilesInUse findFilesInUse();

// Deletes what `path` holds and keeps the folder itself. Files in `inUse`,
// sockets, FIFOs, device nodes, mount points and the folders holding any of
// them stay; a symbolic link is removed without touching its target; one
// entry that cannot be removed does not stop the others. True when the
// folder's listing ran to its end (a folder that may not be listed counts as
// listed and empty), false when it could not be opened or listed.
bool emptyFolder(const std::string& path, const FilesInUse& inUse);
