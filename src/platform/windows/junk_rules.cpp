/*
 * Works in two stages: it first gathers, as text, the folders that must not be deleted and the
 * exceptions inside them, then judges one located folder against such places by file identity.
 * Paths come from the environment and from the system's own answers, and both sources are kept
 * where they disagree. Identity chains run from a folder up through its parents, so different
 * spellings of one folder still match. The remaining functions find the junk folders, test how
 * recently a file was used, and sort deletion errors into counters. No state is kept between
 * calls.
 */
#include "platform/windows/junk_rules.h"

#include <algorithm>
#include <cctype>
#include <ratio>
#include <string_view>
#include <windows.h>

namespace {

using FileTimeTicks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

// From 1601-01-01, where FILETIME counts from, to 1970-01-01.
constexpr std::int64_t unixEpochAsFileTime = 116'444'736'000'000'000;
// One tick is 100 ns, so a day is 864,000,000,000 ticks. The first factor is 64-bit because the
// product does not fit in 32 bits.
constexpr std::int64_t fileTimeDay = std::int64_t{24} * 60 * 60 * 10'000'000;

// The folders of a profile whose loss the user would feel, under their
// usual names; where the system moved them is asked of it separately.
constexpr const char* userFolderNames[] = {
    "Desktop", "Documents",      "Downloads",         "Pictures",
    "Music",   "Videos",         "Favorites",         "Contacts",
    "Links",   "Saved Games",    "Searches",          "OneDrive",
    "AppData", "AppData\\Local", "AppData\\LocalLow", "AppData\\Roaming"};

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// An existing separator is not doubled: "C:\" and "Temp" give "C:\Temp". An empty folder gives the
// bare name, which is relative.
std::string joined(std::string folder, std::string_view name) {
    if (!folder.empty() && !isSeparator(folder.back())) {
        folder += '\\';
    }
    folder += name;
    return folder;
}

// Unset and relative values both come back as null, so callers fall back the same way for either.
// The pointer is the lookup's own, not a copy.
const char* absoluteValue(const EnvironmentLookup& getEnvironment, const char* name) {
    const char* value = getEnvironment(name);
    return isAbsolutePath(value) ? value : nullptr;
}

// The drives whose usual folders are protected: the system's, and the one
// SystemDrive names when it differs.
std::vector<std::string> systemDrives(const EnvironmentLookup& getEnvironment, const SystemFolders& system) {
    std::vector<std::string> drives{system.drive};
    const char* drive = getEnvironment("SystemDrive");
    // Exactly two characters are accepted, so "D:\" is ignored, while "d:" becomes "D:". The
    // callers append their own backslash.
    if (drive != nullptr && std::string_view(drive).size() == 2 && drive[1] == ':') {
        std::string letter(drive);
        // The cast matters because toupper is undefined for negative char values.
        letter[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
        if (letter[0] >= 'A' && letter[0] <= 'Z' && letter != drives.front()) {
            drives.push_back(letter);
        }
    }
    return drives;
}

bool contains(const std::vector<FileIdentity>& identities, const FileIdentity& identity) {
    return std::find(identities.begin(), identities.end(), identity) != identities.end();
}

// The front of a chain is the folder itself and the rest are its parents. A place with an empty
// chain never matches.
const FoundPlace* placeIdentifiedAs(const std::vector<FoundPlace>& places, const FileIdentity& identity) {
    for (const FoundPlace& place : places) {
        if (!place.folder.chain.empty() && place.folder.chain.front() == identity) {
            return &place;
        }
    }
    return nullptr;
}

// The place that has `identity` among the folders above it.
const FoundPlace* placeBelow(const std::vector<FoundPlace>& places, const FileIdentity& identity) {
    for (const FoundPlace& place : places) {
        const auto& chain = place.folder.chain;
        // The search starts after the front, so a place does not count as being below itself. The
        // size check keeps begin() + 1 valid for an empty chain.
        if (chain.size() > 1 && std::find(chain.begin() + 1, chain.end(), identity) != chain.end()) {
            return &place;
        }
    }
    return nullptr;
}

// `holds` is true when the place lies beneath the judged folder, and false when the folder is the
// place or lies within it.
Refusal refusalFor(const FoundPlace& place, bool holds) {
    return {.kind = place.kind, .folder = place.folder.path, .holds = holds};
}

} // namespace

// "C:\x" and "\\server" pass. "C:", "C:x" and "\x" fail, because they depend on the current drive
// or folder.
bool isAbsolutePath(const char* value) {
    if (value == nullptr) {
        return false;
    }
    const std::string_view path(value);
    const bool drive = path.size() >= 3 &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && isSeparator(path[2]);
    const bool share =
        path.size() >= 3 && isSeparator(path[0]) && isSeparator(path[1]) && !isSeparator(path[2]);
    return drive || share;
}

// The first kind recorded for a path stays. The comparison is by exact text, so two spellings of
// one folder are both kept.
void addFolder(std::vector<ProtectedFolder>& folders, std::string path, ProtectedKind kind) {
    const auto same = [&](const ProtectedFolder& folder) { return folder.path == path; };
    if (std::find_if(folders.begin(), folders.end(), same) == folders.end()) {
        folders.push_back({std::move(path), kind});
    }
}

// Each Windows folder brings its own exceptions. They work only because refusalOf lets the nearest
// parent decide, so Temp is reached before the Windows folder around it.
void addWindowsFolder(ProtectedPlaces& places, const std::string& folder) {
    addFolder(places.trees, folder, ProtectedKind::System);
    for (const char* inside : {"Temp", "Prefetch", "SoftwareDistribution\\Download"}) {
        std::string allowed = joined(folder, inside);
        if (std::find(places.allowed.begin(), places.allowed.end(), allowed) == places.allowed.end()) {
            places.allowed.push_back(std::move(allowed));
        }
    }
}

// These go into `held`, not `trees`: the folders themselves are protected, but not everything
// under them. As trees, they would also block a temp folder under AppData\Local.
void addProfile(ProtectedPlaces& places, const std::string& profile) {
    addFolder(places.held, profile, ProtectedKind::Home);
    for (const char* name : userFolderNames) {
        addFolder(places.held, joined(profile, name), ProtectedKind::UserFolder);
    }
}

std::vector<std::string> usersFolders(const EnvironmentLookup& getEnvironment, const SystemFolders& system) {
    std::vector<std::string> folders;
    for (const std::string& drive : systemDrives(getEnvironment, system)) {
        folders.push_back(drive + "\\Users");
    }
    return folders;
}

JunkFolderPaths junkFolderPathsFor(const EnvironmentLookup& getEnvironment, const SystemFolders& system) {
    const char* windir = absoluteValue(getEnvironment, "WINDIR");
    const std::string windows = windir != nullptr ? windir : system.windows;
    const char* temp = absoluteValue(getEnvironment, "TEMP");
    // A relative TEMP counts as missing, so TMP is tried next and then Temp on the system drive.
    if (temp == nullptr) {
        temp = absoluteValue(getEnvironment, "TMP");
    }
    return {.windowsTemp = joined(windows, "Temp"),
            .userTemp = temp != nullptr ? temp : system.drive + "\\Temp",
            .prefetch = joined(windows, "Prefetch"),
            .updateDownloads = joined(windows, "SoftwareDistribution\\Download")};
}

ProtectedPlaces environmentPlaces(const EnvironmentLookup& getEnvironment, const SystemFolders& system) {
    ProtectedPlaces places;
    const std::vector<std::string> drives = systemDrives(getEnvironment, system);

    // All candidates are protected, not just the first valid one, so a WINDIR that points
    // elsewhere does not lift protection from the system's own folder.
    std::vector<std::string> windowsFolders{system.windows};
    for (const std::string& drive : drives) {
        windowsFolders.push_back(drive + "\\Windows");
    }
    for (const char* name : {"WINDIR", "SystemRoot"}) {
        if (const char* folder = absoluteValue(getEnvironment, name)) {
            windowsFolders.emplace_back(folder);
        }
    }
    for (const std::string& folder : windowsFolders) {
        addWindowsFolder(places, folder);
    }
    for (const std::string& drive : drives) {
        for (const char* name : {"Program Files", "Program Files (x86)", "ProgramData"}) {
            addFolder(places.trees, drive + "\\" + name, ProtectedKind::System);
        }
    }
    for (const char* name :
         {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "ProgramData", "ALLUSERSPROFILE"}) {
        if (const char* folder = absoluteValue(getEnvironment, name)) {
            addFolder(places.trees, folder, ProtectedKind::System);
        }
    }

    // "D:" alone names the current folder of drive D, not its root.
    for (const std::string& drive : drives) {
        addFolder(places.held, drive + "\\", ProtectedKind::DriveRoot);
    }
    for (const std::string& folder : usersFolders(getEnvironment, system)) {
        addFolder(places.held, folder, ProtectedKind::Home);
    }
    std::vector<std::string> profiles;
    for (const char* name : {"USERPROFILE", "PUBLIC"}) {
        if (const char* folder = absoluteValue(getEnvironment, name)) {
            profiles.emplace_back(folder);
        }
    }
    const char* homeDrive = getEnvironment("HOMEDRIVE");
    const char* homePath = getEnvironment("HOMEPATH");
    if (homeDrive != nullptr && homePath != nullptr) {
        // Neither half need be absolute alone: "C:" and "\Users\x" pass only once joined.
        const std::string home = std::string(homeDrive) + homePath;
        if (isAbsolutePath(home.c_str())) {
            profiles.push_back(home);
        }
    }
    for (const std::string& profile : profiles) {
        addProfile(places, profile);
    }
    for (const char* name :
         {"APPDATA", "LOCALAPPDATA", "OneDrive", "OneDriveConsumer", "OneDriveCommercial"}) {
        if (const char* folder = absoluteValue(getEnvironment, name)) {
            addFolder(places.held, folder, ProtectedKind::UserFolder);
        }
    }
    return places;
}

// The Unix epoch maps to the offset itself, and one second later adds 10,000,000. Anything finer
// than a tick is cut off.
std::int64_t fileTimeOf(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<FileTimeTicks>(time.time_since_epoch()).count() + unixEpochAsFileTime;
}

// The newest of the four times decides. A file last touched exactly one day ago is not recent,
// while a time in the future is.
bool usedLately(const FileTimes& times, std::int64_t now) {
    const std::int64_t latest = std::max({times.created, times.accessed, times.written, times.changed});
    return latest > now - fileTimeDay;
}

DeleteFailure deleteFailureOf(unsigned long error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    // The file is already marked for deletion and disappears once its last handle closes.
    case ERROR_DELETE_PENDING:
        return DeleteFailure::Gone;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return DeleteFailure::InUse;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
        return DeleteFailure::NotPermitted;
    // Unlisted codes still end up in a counter instead of being dropped.
    default:
        return DeleteFailure::Unreadable;
    }
}

// A vanished entry was not kept, so it is not counted. Only the in-use case separates folders from
// files.
void countDeleteFailure(KeptEntries& kept, DeleteFailure failure, bool folder) {
    switch (failure) {
    case DeleteFailure::Gone:
        break;
    case DeleteFailure::InUse:
        ++(folder ? kept.foldersInUse : kept.filesInUse);
        break;
    case DeleteFailure::NotPermitted:
        ++kept.notPermitted;
        break;
    case DeleteFailure::Unreadable:
        ++kept.unreadable;
        break;
    }
}

// The order of checks matters: the folder itself first, then its parents, then what lies beneath
// it. An empty result means no refusal.
std::optional<Refusal> refusalOf(const FoundFolder& location, const FoundPlaces& places, AtStake atStake) {
    // A folder that cannot be told from a protected one is refused as if it
    // were the system's.
    if (location.chain.empty()) {
        return Refusal{.kind = ProtectedKind::System, .folder = location.path, .holds = false};
    }
    const bool whole = atStake == AtStake::Folder;
    // The flag catches roots of volumes that the environment never named.
    if (whole && location.volumeRoot) {
        return Refusal{.kind = ProtectedKind::DriveRoot, .folder = location.path, .holds = false};
    }
    const FileIdentity& self = location.chain.front();
    // This runs before the walk upwards, so a held folder is refused even inside an allowed one.
    if (const FoundPlace* held = whole ? placeIdentifiedAs(places.held, self) : nullptr) {
        return refusalFor(*held, false);
    }
    // The nearest of the folders above that is allowed or a tree decides.
    for (const FileIdentity& folder : location.chain) {
        // Trees are tested before exceptions at each level, so a folder listed as both is refused.
        // For C:\Windows\Temp\a the walk meets Temp and stops; for C:\Windows\System32 it meets
        // Windows and refuses.
        if (const FoundPlace* tree = placeIdentifiedAs(places.trees, folder)) {
            return refusalFor(*tree, false);
        }
        if (contains(places.allowed, folder)) {
            // This ends only the walk. A whole folder must still pass the checks below.
            break;
        }
    }
    if (!whole) {
        return std::nullopt;
    }
    // Removing a parent would take the protected place with it: with a profile at D:\Data\Me,
    // D:\Data is refused with `holds` set.
    if (const FoundPlace* held = placeBelow(places.held, self)) {
        return refusalFor(*held, true);
    }
    if (const FoundPlace* tree = placeBelow(places.trees, self)) {
        return refusalFor(*tree, true);
    }
    return std::nullopt;
}
