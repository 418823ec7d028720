#pragma once

#include "platform/file_identity.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <stop_token>
#include <string>

// The file-system services of the junk cleaner. Every walk below a location
// stays on the location's own filesystem and never follows a symbolic link or
// junction. Any one thread may call them; none keeps state between calls.

// The folders that stand for the four junk locations on this platform.
struct JunkFolderPaths {
    std::string windowsTemp;
    std::string userTemp;
    std::string prefetch;
    std::string updateDownloads;
};

// Answers like getenv: null when the variable is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// Reads WINDIR first, then TEMP, then whatever else the platform needs. A
// variable that does not hold an absolute path counts as unset: a relative
// one would point wherever the program happened to be started.
JunkFolderPaths junkFolderPaths(const EnvironmentLookup& getEnvironment);

// True when `path` resolves to a folder that no location may ever empty:
// the root, the user's home folder or a top-level system folder.
bool isProtectedFolder(const std::string& path);

// Entries some process uses, as found at the moment of the call: files held
// open or mapped, and where the platform needs it each process's working and
// root folder with every folder above them. Empty where the system itself
// refuses to delete what is in use.
using FilesInUse = std::set<FileIdentity>;
FilesInUse findFilesInUse();

// What one pass over the locations goes by, taken once when it starts.
struct CleaningContext {
    FilesInUse inUse;
    // Where the platform keeps what was used lately, used means since 24
    // hours before this.
    std::chrono::system_clock::time_point now;
};

// Entries that cleaning leaves in a location, by the reason they stay. A
// folder is counted for a reason of its own only when nothing inside it stays.
struct KeptEntries {
    std::uint64_t filesInUse = 0;
    std::uint64_t foldersInUse = 0; // a process works in it or below it
    std::uint64_t recent = 0;       // modified, changed or accessed lately
    std::uint64_t othersOwn = 0;    // another user's, for a user other than the administrator
    std::uint64_t notPermitted = 0; // the system refuses, or a folder may not be listed
    std::uint64_t special = 0;      // sockets, pipes, devices, other filesystems
    std::uint64_t unreadable = 0;   // entries or listings that could not be read
    bool operator==(const KeptEntries&) const = default;
};

// What cleaning a location would do now.
struct FolderContents {
    std::uint64_t bytes = 0; // of the regular files it would delete
    KeptEntries kept = {};   // what it would leave, and why
};

// Walks the folder as a deletion pass would, deleting nothing. A folder that
// cannot be opened holds nothing; one that may not be listed counts as one
// entry not permitted. An entry that cannot be read is counted and passed
// over. A stop request ends the walk with what was found so far.
FolderContents measureFolderContents(const std::string& path, const CleaningContext& context,
                                     std::stop_token stop = {});

// Deletes what `path` holds that the platform lets go and keeps the folder
// itself; what `measureFolderContents` counts as kept stays, and so do the
// folders holding it. A symbolic link is removed without touching its target;
// one entry that cannot be removed does not stop the others. A stop request
// is honoured between entries. True when the folder's listing ran to its end
// (a folder that may not be listed counts as listed and empty), false when it
// could not be opened or listed, is protected, or the pass was stopped.
bool emptyFolder(const std::string& path, const CleaningContext& context, std::stop_token stop = {});
