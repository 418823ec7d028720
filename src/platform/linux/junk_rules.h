#pragma once

#include "platform/junk_files.h"

#include <chrono>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// The rules by which the Linux stand-ins for the junk locations are cleaned,
// those of the system's own cleaner of temporary folders: nothing used in the
// last 24 hours, nothing a process works in, nothing held open or mapped,
// nothing its configuration excludes, and for a user other than root nothing
// of another user's.

inline constexpr std::chrono::hours maxIdleTime{24};

// What the rules look at in one entry, from its status taken before it was
// entered or deleted.
struct EntryFacts {
    FileIdentity identity;
    uid_t owner = 0;
    std::chrono::system_clock::time_point accessed;
    std::chrono::system_clock::time_point modified;
    std::chrono::system_clock::time_point changed;
};

struct CleaningRules {
    uid_t user = 0; // the effective user of the pass
    const CleaningContext& context;
};

enum class KeepReason { None, InUse, OthersOwn, Recent, Excluded };

// True when any of the three times falls after `now` less 24 hours, a time
// in the future included.
bool usedRecently(const EntryFacts& entry, std::chrono::system_clock::time_point now);

// Why the entry must stay, the first reason that applies in the order of the
// enumeration; None when it may go.
KeepReason keepReason(const EntryFacts& entry, const CleaningRules& rules);

// Adds one entry kept for `reason` to `kept`, as a folder or as a file.
void countKept(KeptEntries& kept, KeepReason reason, bool folder);

// The x and X lines of a tmpfiles.d file. Specifiers that name this machine
// or its user (%b, %m, %u, ...) are widened to any text, which can only make
// an exclusion keep more; %T and %V are the temporary folders, %% a percent.
std::vector<CleaningExclusion> parseTmpfilesExclusions(std::string_view text);

// What the system's cleaner never removes on any machine, whether or not
// its configuration is installed: the private temporary folders of running
// services and the X11 and ICE socket folders.
std::vector<CleaningExclusion> builtInExclusions();

enum class Excluded { No, WithContents, OnlyItself };

// How the exclusions apply to the entry at the absolute path `path`; an
// exclusion of the whole wins over one of the entry alone.
Excluded exclusionOf(const std::string& path, const std::vector<CleaningExclusion>& exclusions);
