#pragma once

#include "platform/file_identity.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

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

// What a protected folder is to the user who reads why a location is refused.
enum class ProtectedKind { System, Home, UserFolder, DriveRoot };

struct ProtectedFolder {
    std::string path;
    ProtectedKind kind = ProtectedKind::System;
};

// The folders that no junk location may ever empty, as this machine and its
// users have them. Paths need not exist; those that do not protect nothing.
struct ProtectedPlaces {
    // Refused together with everything below them, except what lies in one
    // of `allowed`: the system's own folders (/usr, /etc, /var, C:\Windows,
    // Program Files, ...).
    std::vector<ProtectedFolder> trees = {};
    // The temporary and cache folders below a tree that a location may be.
    std::vector<std::string> allowed = {};
    // Refused when a location is one of them or holds one: the root, every
    // home folder and its user folders, every drive's root. Anything below
    // them may be a location (a home folder's cache, say).
    std::vector<ProtectedFolder> held = {};
};

// The protected folders of this machine: the system's folders, every user's
// home folder and the user folders (Desktop, Documents, Downloads, Pictures,
// Music, Videos) of the user the environment names.
ProtectedPlaces protectedPlaces(const EnvironmentLookup& getEnvironment);

// Why a location may never be emptied.
struct Refusal {
    ProtectedKind kind = ProtectedKind::System;
    std::string folder; // the protected folder concerned
    bool holds = false; // the location holds it, rather than being it or lying below it
    bool operator==(const Refusal&) const = default;
};

// What would go from a folder: the folder itself with everything in it (a
// junk location emptied, a folder removed), or only files it holds, which
// the system's trees protect but a home or user folder does not.
enum class AtStake { Folder, FilesInFolder };

// A location's folder as a pass would reach it.
struct ResolvedFolder {
    // Links, "..", doubled separators and bind mounts resolved; as given
    // when the folder cannot be reached.
    std::string path;
    std::optional<Refusal> refusal; // set when the folder is protected
};

// Resolves `path` and judges the folder it reaches against `places`. Folders
// are compared by identity, so any other way of reaching a protected folder
// is recognised too.
ResolvedFolder resolveJunkFolder(const std::string& path, const ProtectedPlaces& places);

// A path the system's own cleaner of temporary folders never removes, given
// as a shell pattern: with everything below it, or only the path itself.
struct CleaningExclusion {
    std::string pattern;
    bool withContents = true;
    bool operator==(const CleaningExclusion&) const = default;
};

// Entries some process uses, as found at the moment of the call: files held
// open or mapped, and where the platform needs it each process's working and
// root folder with every folder above them.
using FilesInUse = std::set<FileIdentity>;

// What one pass over the locations goes by, taken once when it starts.
struct CleaningContext {
    FilesInUse inUse;
    // Used means since 24 hours before this.
    std::chrono::system_clock::time_point now;
    ProtectedPlaces places = {};
    std::vector<CleaningExclusion> exclusions = {}; // empty where the platform has none
};

// Looks up what is in use and what the system excludes from cleaning now.
CleaningContext makeCleaningContext(ProtectedPlaces places, std::chrono::system_clock::time_point now);

// Entries that cleaning leaves in a location, by the reason they stay. A
// folder is counted for a reason of its own only when nothing inside it stays.
struct KeptEntries {
    std::uint64_t filesInUse = 0;
    std::uint64_t foldersInUse = 0; // a process works in it or below it
    std::uint64_t recent = 0;       // modified, changed, created or accessed lately
    std::uint64_t othersOwn = 0;    // another user's, for a user other than the administrator
    std::uint64_t excluded = 0;     // the system's rules for temporary folders keep it
    std::uint64_t notPermitted = 0; // the system refuses, or a folder may not be listed
    std::uint64_t special = 0;      // sockets, pipes, devices, other filesystems
    std::uint64_t unreadable = 0;   // entries or listings that could not be read
    bool operator==(const KeptEntries&) const = default;
};

// What cleaning a location would do now.
struct FolderContents {
    // The space the disk would get back: what the files it would delete
    // take up on it, each file once however many names it has there.
    std::uint64_t bytes = 0;
    KeptEntries kept = {}; // what it would leave, and why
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
// could not be opened or listed, is protected (judged again on the folder as
// opened), or the pass was stopped.
bool emptyFolder(const std::string& path, const CleaningContext& context, std::stop_token stop = {});
