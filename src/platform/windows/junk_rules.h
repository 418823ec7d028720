#pragma once

#include "platform/junk_files.h"
#include "platform/windows/folder_listing.h"
#include "platform/windows/system_folders.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The Windows junk cleaner's decisions, each taken from what Win32 reported,
// so that they can be tried with any answer the system might give.

// A drive and its root ("C:\\", "C:/") or a network share ("\\\\server\\share"):
// the only values of a location's variable taken. A relative value, or a
// drive without its root ("C:Temp"), would name a folder that depends on
// where the program happened to be started.
bool isAbsolutePath(const char* value);

// The four locations' folders on a machine whose Windows is at `system`:
// the Windows folder's temporary, prefetch and update download folders (in
// WINDIR's folder when it holds an absolute path), and the user's temporary
// folder from TEMP, then TMP, then the system drive's Temp.
JunkFolderPaths junkFolderPathsFor(const EnvironmentLookup& getEnvironment, const SystemFolders& system);

// The protected places that the environment names, together with their
// usual places on the system's drive and on the drive SystemDrive names:
// the Windows folder and the program folders as trees with the Windows
// folder's temporary and cache folders allowed below them, and as held the
// drives' roots, the folder of the users' profiles, the user's profile and
// its user folders. What only the system can tell (every drive, every
// profile, the known folders where they were moved to) is added by
// protectedPlaces.
ProtectedPlaces environmentPlaces(const EnvironmentLookup& getEnvironment, const SystemFolders& system);

// The usual places of the folder of the users' profiles: on the system's
// drive and on the drive SystemDrive names.
std::vector<std::string> usersFolders(const EnvironmentLookup& getEnvironment, const SystemFolders& system);

// Adds a Windows folder as a tree, with its temporary, prefetch and update
// download folders allowed below it.
void addWindowsFolder(ProtectedPlaces& places, const std::string& folder);

// Adds a profile as held, with its user folders under their usual names.
void addProfile(ProtectedPlaces& places, const std::string& profile);

// Adds a folder unless it is there already.
void addFolder(std::vector<ProtectedFolder>& folders, std::string path, ProtectedKind kind);

// `time` as a FILETIME value, 100-nanosecond ticks since 1601.
std::int64_t fileTimeOf(std::chrono::system_clock::time_point time);

// True when any of the four times falls after `now` (a FILETIME) less 24
// hours, a time in the future included.
bool usedLately(const FileTimes& times, std::int64_t now);

// Why an entry that could not be opened for deletion, or not deleted, stays.
enum class DeleteFailure {
    Gone,         // it went meanwhile: nothing stays
    InUse,        // another program has it open
    NotPermitted, // the system refuses
    Unreadable,   // anything else
};
DeleteFailure deleteFailureOf(unsigned long error);

// Adds an entry that stays for `failure` to `kept`, as a folder or as a file.
void countDeleteFailure(KeptEntries& kept, DeleteFailure failure, bool folder);

// A folder as found on the disk.
struct FoundFolder {
    std::string path; // its final path, links resolved, as the user reads it
    // Its identity, then those of the folders above it, nearest first, up to
    // the root of its volume.
    std::vector<FileIdentity> chain;
    bool volumeRoot = false; // the root of a volume, wherever it is mounted
};

struct FoundPlace {
    ProtectedKind kind = ProtectedKind::System;
    FoundFolder folder;
};

// The protected places that exist, as found on the disk.
struct FoundPlaces {
    std::vector<FoundPlace> trees;
    std::vector<FileIdentity> allowed;
    std::vector<FoundPlace> held;
};

// Why `location` may not be emptied, if it may not: its identity is not
// known; it is a volume's root;
// it is a held folder or a tree, or lies below a tree but not below one of
// the allowed folders nearer to it; or it holds a held folder or a tree.
// Where only files in it are at stake, its identity and the trees alone
// decide.
std::optional<Refusal> refusalOf(const FoundFolder& location, const FoundPlaces& places,
                                 AtStake atStake = AtStake::Folder);
