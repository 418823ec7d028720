#include "platform/junk_files.h"

#include "platform/windows/folder_listing.h"
#include "platform/windows/junk_rules.h"
#include "platform/windows/protected_folders.h"
#include "platform/windows/unique_handle.h"
#include "platform/windows/wide_text.h"

#include <map>
#include <optional>
#include <shlobj.h>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>
#include <windows.h>

// Every decision is taken from the folder listings' own attributes and
// reparse tags (reparse_rules.h), never from std::filesystem's status, which
// this toolchain's library reports as a plain folder for a junction.

namespace {

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::wstring withSeparator(std::wstring path) {
    if (!path.empty() && path.back() != L'\\') {
        path += L'\\';
    }
    return path;
}

// ---- Where a folder is, and what it is to the user ----

// The length of the root of an extended path: "\\?\C:\", "\\?\UNC\server\share\"
// or "\\?\Volume{...}\".
std::size_t rootLength(std::wstring_view path) {
    constexpr std::wstring_view unc = L"\\\\?\\UNC\\";
    if (path.starts_with(unc)) {
        const std::size_t server = path.find(L'\\', unc.size());
        const std::size_t share = server == std::wstring_view::npos ? server : path.find(L'\\', server + 1);
        return share == std::wstring_view::npos ? path.size() : share + 1;
    }
    const std::size_t volume = path.find(L'\\', 4);
    return volume == std::wstring_view::npos ? path.size() : volume + 1;
}

} // namespace

std::string shownPath(std::wstring_view extended) {
    if (extended.starts_with(L"\\\\?\\UNC\\")) {
        return "\\\\" + toUtf8(extended.substr(8));
    }
    if (extended.size() >= 6 && extended.starts_with(L"\\\\?\\") && extended[5] == L':') {
        return toUtf8(extended.substr(4));
    }
    return toUtf8(extended);
}

std::optional<std::wstring> finalPathOf(HANDLE handle) {
    for (const DWORD volumeName : {VOLUME_NAME_DOS, VOLUME_NAME_GUID}) {
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length = GetFinalPathNameByHandleW(
                handle, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED | volumeName);
            if (length == 0) {
                break;
            }
            if (length < path.size()) {
                path.resize(length);
                return path;
            }
            path.resize(length); // the size asked for, the terminating null included
        }
    }
    return std::nullopt;
}

namespace {

// The folders above a final path, nearest first, up to its root.
std::vector<std::wstring> foldersAbove(std::wstring path) {
    std::vector<std::wstring> above;
    const std::size_t root = rootLength(path);
    while (path.size() > root) {
        const std::size_t cut = path.find_last_of(L'\\', path.size() - 1);
        if (cut == std::wstring::npos || cut + 1 < root) {
            break;
        }
        path.resize(std::max(cut, root));
        above.push_back(path);
    }
    return above;
}

// Identities already looked up during one judgement; the protected places
// share most of the folders above them.
using IdentityCache = std::map<std::wstring, std::optional<FileIdentity>>;

std::optional<FileIdentity> cachedIdentityOf(const std::wstring& path, IdentityCache& cache) {
    const auto [at, added] = cache.try_emplace(path);
    if (added) {
        at->second = identityOf(path);
    }
    return at->second;
}

// The folder `handle` has open, as found on the disk, at `finalPath` when
// that is known; nothing when not even its identity can be read. Folders
// above it that cannot be opened are left out of its chain: they can match
// nothing.
std::optional<FoundFolder> foundFolderOf(HANDLE handle, const std::optional<std::wstring>& finalPath,
                                         IdentityCache& cache) {
    const auto identity = identityOfOpen(handle);
    if (!identity) {
        return std::nullopt;
    }
    FoundFolder found{.path = {}, .chain = {*identity}};
    if (!finalPath) {
        return found;
    }
    found.path = shownPath(*finalPath);
    for (const std::wstring& folder : foldersAbove(*finalPath)) {
        if (const auto above = cachedIdentityOf(folder, cache)) {
            found.chain.push_back(*above);
        }
    }
    return found;
}

// Whether `path` names the root of its volume, wherever that is mounted:
// where GetVolumePathNameW stops is the folder itself, compared by identity
// whatever the path's spelling.
bool isVolumeRoot(const std::wstring& path, const FileIdentity& identity, IdentityCache& cache) {
    const std::wstring shown = toWide(shownPath(path));
    // Wine fails with a buffer shorter than MAX_PATH, however short the answer.
    std::wstring volume(std::max<std::size_t>(shown.size() + 2, MAX_PATH + 1), L'\0');
    if (GetVolumePathNameW(shown.c_str(), volume.data(), static_cast<DWORD>(volume.size())) == 0) {
        return false;
    }
    volume.resize(volume.find(L'\0'));
    return cachedIdentityOf(extendedPath(toUtf8(volume)), cache) == identity;
}

std::vector<FoundPlace> foundPlaces(const std::vector<ProtectedFolder>& folders, IdentityCache& cache) {
    std::vector<FoundPlace> found;
    for (const ProtectedFolder& folder : folders) {
        const UniqueHandle opened(CreateFileW(extendedPath(folder.path).c_str(), FILE_READ_ATTRIBUTES,
                                              shareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                              nullptr));
        if (!opened) {
            continue;
        }
        if (auto place = foundFolderOf(opened.get(), finalPathOf(opened.get()), cache)) {
            found.push_back({.kind = folder.kind, .folder = std::move(*place)});
        }
    }
    return found;
}

} // namespace

// Both paths are asked whether they name a volume's root: Wine may show a
// drive's root by a path through another drive.
std::optional<Refusal> judgeOpenFolder(HANDLE handle, const std::optional<std::wstring>& finalPath,
                                       const ProtectedPlaces& places, const std::string& path,
                                       AtStake atStake) {
    IdentityCache cache;
    auto location = finalPath ? foundFolderOf(handle, finalPath, cache) : std::nullopt;
    if (!location) {
        return refusalOf(FoundFolder{.path = path, .chain = {}}, {});
    }
    const FileIdentity& self = location->chain.front();
    location->volumeRoot =
        isVolumeRoot(*finalPath, self, cache) || isVolumeRoot(withSeparator(extendedPath(path)), self, cache);
    FoundPlaces found{
        .trees = foundPlaces(places.trees, cache), .allowed = {}, .held = foundPlaces(places.held, cache)};
    for (const std::string& allowed : places.allowed) {
        if (const auto identity = cachedIdentityOf(extendedPath(allowed), cache)) {
            found.allowed.push_back(*identity);
        }
    }
    return refusalOf(*location, found, atStake);
}

namespace {

// ---- The system's own protected folders ----

void addLogicalDrives(ProtectedPlaces& places) {
    std::wstring drives(256, L'\0');
    DWORD length = GetLogicalDriveStringsW(static_cast<DWORD>(drives.size()), drives.data());
    if (length > drives.size()) {
        drives.resize(length);
        length = GetLogicalDriveStringsW(static_cast<DWORD>(drives.size()), drives.data());
    }
    for (std::size_t at = 0; at < length && drives[at] != L'\0';) {
        const std::wstring_view root(drives.c_str() + at);
        addFolder(places.held, toUtf8(root), ProtectedKind::DriveRoot);
        at += root.size() + 1;
    }
}

std::optional<std::string> knownFolderPath(const KNOWNFOLDERID& id) {
    PWSTR path = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path);
    std::optional<std::string> found;
    if (SUCCEEDED(result) && path != nullptr) {
        found = toUtf8(path);
    }
    CoTaskMemFree(path); // also when it failed, as the documentation asks
    return found;
}

void addKnownFolders(ProtectedPlaces& places) {
    if (const auto path = knownFolderPath(FOLDERID_Windows)) {
        addWindowsFolder(places, *path);
    }
    for (const KNOWNFOLDERID* id : {&FOLDERID_ProgramFiles, &FOLDERID_ProgramFilesX86,
                                    &FOLDERID_ProgramFilesX64, &FOLDERID_ProgramData}) {
        if (const auto path = knownFolderPath(*id)) {
            addFolder(places.trees, *path, ProtectedKind::System);
        }
    }
    for (const KNOWNFOLDERID* id : {&FOLDERID_Profile, &FOLDERID_Public}) {
        if (const auto path = knownFolderPath(*id)) {
            addFolder(places.held, *path, ProtectedKind::Home);
        }
    }
    for (const KNOWNFOLDERID* id :
         {&FOLDERID_Desktop,         &FOLDERID_Documents,      &FOLDERID_Downloads,
          &FOLDERID_Pictures,        &FOLDERID_Music,          &FOLDERID_Videos,
          &FOLDERID_Favorites,       &FOLDERID_Contacts,       &FOLDERID_Links,
          &FOLDERID_SavedGames,      &FOLDERID_SavedSearches,  &FOLDERID_SkyDrive,
          &FOLDERID_CameraRoll,      &FOLDERID_Screenshots,    &FOLDERID_SavedPictures,
          &FOLDERID_Objects3D,       &FOLDERID_RoamingAppData, &FOLDERID_LocalAppData,
          &FOLDERID_LocalAppDataLow, &FOLDERID_PublicDesktop,  &FOLDERID_PublicDocuments,
          &FOLDERID_PublicDownloads, &FOLDERID_PublicMusic,    &FOLDERID_PublicPictures,
          &FOLDERID_PublicVideos}) {
        if (const auto path = knownFolderPath(*id)) {
            addFolder(places.held, *path, ProtectedKind::UserFolder);
        }
    }
}

// Every profile in the folders that hold the users' profiles, at their
// usual places and where the system keeps them.
void addProfilesListed(ProtectedPlaces& places, const EnvironmentLookup& getEnvironment) {
    std::vector<std::string> folders = usersFolders(getEnvironment, systemFolders());
    if (const auto path = knownFolderPath(FOLDERID_UserProfiles)) {
        folders.push_back(*path);
    }
    for (const std::string& folder : folders) {
        addFolder(places.held, folder, ProtectedKind::Home);
        FolderListing listing(withSeparator(extendedPath(folder)), FolderListing::AtLink::Follow);
        ListedEntry entry;
        while (listing.next(entry)) {
            // "All Users" and "Default User" are links to folders protected otherwise.
            if (cleanerRoleOf(entry.attributes) == CleanerRole::Folder) {
                addProfile(places, folder + "\\" + toUtf8(entry.name));
            }
        }
    }
}

// ---- The walk ----

enum class Pass { Measure, Delete };

// One folder of the walk, from the location's folder down to the one whose
// entries are being visited. In a deletion pass each is held open, so that
// none of them can be renamed or replaced by a link meanwhile.
struct Level {
    FolderListing listing;
    std::wstring path;   // extended, with a trailing separator
    FileId fileId = {};  // as listed in the folder above; unused for the location's folder
    bool recent = false; // judged on its times from before it was entered
    bool allGone = true; // every entry visited so far went, or would go
};

struct Walk {
    Pass pass;
    std::int64_t now; // FILETIME
    std::stop_token stop;
    FolderContents contents = {};
    std::uint64_t volume = 0; // the location's volume serial number
    // The files whose space is counted, by file id: a file with several
    // names in the location is counted once.
    std::unordered_set<FileIdentity, FileIdentityHash> counted = {};
    std::vector<Level> levels = {};
    bool complete = true; // the location's listing ran to its end and the walk was not cut short
};

// Opens an entry for deletion, shared with nobody, so that an entry another
// program has open is refused rather than deleted under it; a link is opened
// as itself.
UniqueHandle openForDeletion(const std::wstring& path) {
    return UniqueHandle(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

bool deleteOpen(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition{.DeleteFile = TRUE};
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// The entry's times as they are now, for an entry that may have been used
// since it was listed.
std::optional<FileTimes> timesOfOpen(HANDLE handle) {
    FILE_BASIC_INFO info;
    if (GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info) == 0) {
        return std::nullopt;
    }
    return FileTimes{.created = info.CreationTime.QuadPart,
                     .accessed = info.LastAccessTime.QuadPart,
                     .written = info.LastWriteTime.QuadPart,
                     .changed = info.ChangeTime.QuadPart};
}

// A file, or a link of any kind: deleted as itself (or, when measuring,
// opened as a deletion would open it) unless it stays.
void visitFile(Walk& walk, Level& level, const ListedEntry& entry) {
    KeptEntries& kept = walk.contents.kept;
    if (usedLately(entry.times, walk.now)) {
        ++kept.recent;
        level.allGone = false;
        return;
    }
    const std::wstring path = level.path + std::wstring(entry.name);
    const UniqueHandle file = openForDeletion(path);
    if (!file) {
        const DeleteFailure failure = deleteFailureOf(GetLastError());
        countDeleteFailure(kept, failure, entry.attributes.directory);
        level.allGone = level.allGone && failure == DeleteFailure::Gone;
        return;
    }
    if (walk.pass == Pass::Delete) {
        const auto times = timesOfOpen(file.get());
        if (!times || usedLately(*times, walk.now)) {
            ++(times ? kept.recent : kept.unreadable);
            level.allGone = false;
            return;
        }
        if (!deleteOpen(file.get())) {
            countDeleteFailure(kept, deleteFailureOf(GetLastError()), entry.attributes.directory);
            level.allGone = false;
            return;
        }
    }
    if (!entry.attributes.directory &&
        (!entry.fileId.known() ||
         walk.counted.insert({.device = 0, .inode = entry.fileId.low, .inodeHigh = entry.fileId.high})
             .second)) {
        walk.contents.bytes += entry.allocated;
    }
}

// Opens and lists a folder found in the walk as a new level. Nothing when it
// cannot be entered, with the reason counted: it may not be opened, it is
// no longer the folder that was listed, or it lies on another volume.
std::optional<Level> enterFolder(Walk& walk, const std::wstring& path, const ListedEntry& entry) {
    KeptEntries& kept = walk.contents.kept;
    const FolderListing::Keep keep =
        walk.pass == Pass::Delete ? FolderListing::Keep::Held : FolderListing::Keep::Closed;
    // Its last access time is held, where the system lets it be, so that a
    // measure before a clean does not make every folder look used.
    Level level{.listing =
                    FolderListing(path, FolderListing::AtLink::Stay, keep, FolderListing::AccessTime::Held),
                .path = path,
                .fileId = entry.fileId,
                .recent = usedLately(entry.times, walk.now)};
    if (!level.listing.opened()) {
        countDeleteFailure(kept, deleteFailureOf(level.listing.openError()), true);
        return std::nullopt;
    }
    const auto& identity = level.listing.identity();
    if (!identity || (entry.fileId.known() && fileIdOf(*identity) != entry.fileId)) {
        ++kept.unreadable;
        return std::nullopt;
    }
    if (identity->device != walk.volume) {
        ++kept.special; // another volume is not the location's to empty
        return std::nullopt;
    }
    return level;
}

void visitEntry(Walk& walk, const ListedEntry& entry) {
    Level& level = walk.levels.back();
    if (cleanerRoleOf(entry.attributes) != CleanerRole::Folder) {
        visitFile(walk, level, entry);
        return;
    }
    std::optional<Level> child =
        enterFolder(walk, withSeparator(level.path + std::wstring(entry.name)), entry);
    if (!child) {
        level.allGone = false;
        return;
    }
    walk.levels.push_back(std::move(*child)); // `level` and `entry` are not used after this
}

// A folder whose entries have all been visited: it goes when everything in
// it went, it was not used lately, and nobody has it open.
void concludeFolder(Walk& walk, Level finished) {
    Level& parent = walk.levels.back();
    KeptEntries& kept = walk.contents.kept;
    if (!finished.allGone) {
        parent.allGone = false; // what stays inside tells why
        return;
    }
    if (finished.recent) {
        ++kept.recent;
        parent.allGone = false;
        return;
    }
    finished.listing = FolderListing(); // lets go of it, so that it can be opened for deletion
    finished.path.pop_back();
    const UniqueHandle folder = openForDeletion(finished.path);
    if (!folder) {
        const DeleteFailure failure = deleteFailureOf(GetLastError());
        countDeleteFailure(kept, failure, true);
        parent.allGone = parent.allGone && failure == DeleteFailure::Gone;
        return;
    }
    const auto identity = identityOfOpen(folder.get());
    if (!identity || (finished.fileId.known() && fileIdOf(*identity) != finished.fileId)) {
        ++kept.unreadable; // something else took its place
        parent.allGone = false;
        return;
    }
    // A folder that is not empty any more got something new meanwhile, which
    // counts as unreadable.
    if (walk.pass == Pass::Delete && !deleteOpen(folder.get())) {
        countDeleteFailure(kept, deleteFailureOf(GetLastError()), true);
        parent.allGone = false;
    }
}

// Walks everything below the location's folder, listed as `top`.
void walkLocation(Walk& walk, FolderListing top, std::wstring path) {
    if (!top.identity()) {
        ++walk.contents.kept.unreadable;
        walk.complete = false;
        return;
    }
    walk.volume = top.identity()->device;
    walk.levels.push_back({.listing = std::move(top), .path = std::move(path)});
    ListedEntry entry;
    while (!walk.stop.stop_requested()) {
        Level& current = walk.levels.back();
        if (current.listing.next(entry)) {
            visitEntry(walk, entry);
            continue;
        }
        // The listing is read as it goes, so a failure shows only at its end.
        if (current.listing.failed()) {
            ++walk.contents.kept.unreadable; // what was not listed stays, whatever it is
            current.allGone = false;
            walk.complete = walk.complete && walk.levels.size() > 1;
        }
        if (walk.levels.size() == 1) {
            return;
        }
        Level finished = std::move(current);
        walk.levels.pop_back();
        concludeFolder(walk, std::move(finished));
    }
    walk.complete = false;
}

} // namespace

JunkFolderPaths junkFolderPaths(const EnvironmentLookup& getEnvironment) {
    return junkFolderPathsFor(getEnvironment, systemFolders());
}

ProtectedPlaces protectedPlaces(const EnvironmentLookup& getEnvironment) {
    ProtectedPlaces places = environmentPlaces(getEnvironment, systemFolders());
    addLogicalDrives(places);
    addKnownFolders(places);
    addProfilesListed(places, getEnvironment);
    return places;
}

ResolvedFolder resolveJunkFolder(const std::string& path, const ProtectedPlaces& places) {
    ResolvedFolder resolved{.path = path, .refusal = std::nullopt};
    const UniqueHandle folder(CreateFileW(extendedPath(path).c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (folder) {
        const auto finalPath = finalPathOf(folder.get());
        if (finalPath) {
            resolved.path = shownPath(*finalPath);
        }
        resolved.refusal = judgeOpenFolder(folder.get(), finalPath, places, path, AtStake::Folder);
    }
    return resolved;
}

// Windows keeps no list of what is in use: a file another program has open
// is found when it is opened for deletion, and the system has no rules of its
// own for temporary folders.
CleaningContext makeCleaningContext(ProtectedPlaces places, std::chrono::system_clock::time_point now) {
    return {.inUse = {}, .now = now, .places = std::move(places), .exclusions = {}};
}

FolderContents measureFolderContents(const std::string& path, const CleaningContext& context,
                                     std::stop_token stop) {
    const std::wstring top = withSeparator(extendedPath(path));
    Walk walk{.pass = Pass::Measure, .now = fileTimeOf(context.now), .stop = stop};
    FolderListing listing(top, FolderListing::AtLink::Follow);
    if (!listing.opened()) {
        if (listing.accessDenied()) {
            ++walk.contents.kept.notPermitted; // it may hold anything
        }
        return walk.contents;
    }
    walkLocation(walk, std::move(listing), top);
    return walk.contents;
}

bool emptyFolder(const std::string& path, const CleaningContext& context, std::stop_token stop) {
    // Held while it is emptied, judged as opened, and entered by its final
    // path, so that a link swapped in after the check cannot redirect the
    // deletion.
    UniqueHandle folder = openFolder(withSeparator(extendedPath(path)), FolderListing::AtLink::Follow,
                                     FolderListing::Keep::Held);
    if (!folder) {
        // A folder that may not be listed counts as listed and empty.
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    const auto finalPath = finalPathOf(folder.get());
    if (!finalPath || judgeOpenFolder(folder.get(), finalPath, context.places, path, AtStake::Folder)) {
        return false;
    }
    Walk walk{.pass = Pass::Delete, .now = fileTimeOf(context.now), .stop = stop};
    walkLocation(walk, FolderListing(std::move(folder), FolderListing::Keep::Held),
                 withSeparator(*finalPath));
    return walk.complete;
}
