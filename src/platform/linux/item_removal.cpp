#include "platform/item_removal.h"

#include "platform/linux/junk_locations.h"
#include "platform/linux/trash_rules.h"
#include "platform/linux/unique_fd.h"
#include "platform/refusal_words.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <unordered_set>
#include <utility>

// Every step goes from an open folder to a name in it (openat, renameat,
// unlinkat) with links never followed, so that a folder renamed or swapped
// for a link while the user looked at the menu cannot redirect it.

namespace {

constexpr unsigned statxMask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO | STATX_MNT_ID | STATX_BTIME;
constexpr int atEntry = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;

// A deletion reports its count this often, in entries.
constexpr std::uint64_t progressStep = 256;
// Folders of a deletion held open at most at once; higher ones are opened
// again from below by "..", checked by identity, so any depth fits any
// descriptor limit.
constexpr std::size_t mostOpenLevels = 64;

struct EntryFacts {
    FileIdentity identity;
    unsigned mode = 0;
    unsigned uid = 0;
    std::uint64_t mountId = 0;
    bool mountKnown = false;
    std::uint64_t born = 0; // see ShownItem::born
};

// Whether the entry is the very one the user was shown.
bool isShown(const EntryFacts& facts, const ShownItem& item) {
    return facts.identity == item.identity && facts.born == item.born;
}

EntryFacts factsOf(const struct statx& info) {
    return {.identity = {makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino},
            .mode = info.stx_mode,
            .uid = info.stx_uid,
            .mountId = info.stx_mnt_id,
            .mountKnown = (info.stx_mask & STATX_MNT_ID) != 0,
            .born =
                (info.stx_mask & STATX_BTIME) != 0
                    ? static_cast<std::uint64_t>(info.stx_btime.tv_sec) * 1000000000u + info.stx_btime.tv_nsec
                    : 0};
}

// Errno is left as the system set it on failure.
std::optional<EntryFacts> factsAt(int folder, const char* name) {
    struct statx info {};
    if (statx(folder, name, atEntry, statxMask, &info) != 0) {
        return std::nullopt;
    }
    return factsOf(info);
}

std::optional<EntryFacts> factsOfOpen(int fd) {
    struct statx info {};
    if (statx(fd, "", AT_EMPTY_PATH, statxMask, &info) != 0) {
        return std::nullopt;
    }
    return factsOf(info);
}

// Whether both lie on one mount: a bind mount of a folder of the same file
// system counts as another.
bool sameMount(const EntryFacts& a, const EntryFacts& b) {
    if (a.identity.device != b.identity.device) {
        return false;
    }
    return !a.mountKnown || !b.mountKnown || a.mountId == b.mountId;
}

std::string reasonOf(int error) {
    switch (error) {
    case EACCES:
        return "permission denied";
    case EPERM:
        return "the system does not permit it";
    case EROFS:
        return "the file system is read-only";
    case EBUSY:
        return "it is in use";
    case ENOTEMPTY:
    case EEXIST:
        return "something new appeared in it";
    case ENOENT:
        return "it is no longer there";
    case ENAMETOOLONG:
        return "its name is too long";
    case ENOSPC:
    case EDQUOT:
        return "the disk is full";
    case EIO:
        return "the disk could not be read or written";
    case EXDEV:
        return "it lies on another file system";
    default: {
        std::string text = std::strerror(error);
        if (!text.empty()) {
            text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        }
        return text;
    }
    }
}

std::string joined(const std::string& folder, std::string_view name) {
    std::string path = folder == "/" ? "" : folder;
    path += '/';
    path += name;
    return path;
}

// The folders of an absolute path from the root and its last part; nothing
// for a path that is not absolute, names no entry or holds "." or "..".
struct PathParts {
    std::vector<std::string> folders;
    std::string leaf;
};

std::optional<PathParts> partsOf(const std::string& path) {
    if (!path.starts_with('/')) {
        return std::nullopt;
    }
    PathParts parts;
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string_view part(path.data() + at, end - at);
        if (part == "." || part == "..") {
            return std::nullopt;
        }
        if (!part.empty()) {
            parts.folders.emplace_back(part);
        }
        at = end + 1;
    }
    if (parts.folders.empty()) {
        return std::nullopt;
    }
    parts.leaf = std::move(parts.folders.back());
    parts.folders.pop_back();
    return parts;
}

std::string pathOfFolders(const std::vector<std::string>& folders, std::size_t count) {
    std::string path;
    for (std::size_t i = 0; i < count; ++i) {
        path += '/';
        path += folders[i];
    }
    return path.empty() ? "/" : path;
}

// The item as reached now: the folder holding it, open, and what its name
// names in it.
struct Reached {
    UniqueFd parent;
    PathParts parts;
    EntryFacts facts;
    std::string why; // set when it could not be reached as a file or a folder
};

const char* typeWords(ItemType type) {
    return type == ItemType::Folder ? "a folder" : "a file";
}

Reached reach(const std::string& path, ItemType expected) {
    Reached reached;
    auto parts = partsOf(path);
    if (!parts) {
        reached.why = "This is not a full path to a file or a folder";
        return reached;
    }
    UniqueFd folder(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (std::size_t i = 0; folder && i < parts->folders.size(); ++i) {
        const std::string& name = parts->folders[i];
        UniqueFd next(openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const int error = errno;
        if (!next) {
            const std::string above = pathOfFolders(parts->folders, i + 1);
            const auto facts = factsAt(folder.get(), name.c_str());
            if (facts && S_ISLNK(facts->mode)) {
                reached.why = "The folder " + above + " on its path is a link now";
            } else if (error == ENOENT || error == ENOTDIR) {
                reached.why = "It is no longer there";
            } else {
                reached.why = "It cannot be reached: " + reasonOf(error);
            }
            return reached;
        }
        folder = std::move(next);
    }
    if (!folder) {
        reached.why = "It cannot be reached: " + reasonOf(errno);
        return reached;
    }
    const auto facts = factsAt(folder.get(), parts->leaf.c_str());
    if (!facts) {
        reached.why = errno == ENOENT ? "It is no longer there" : "It cannot be reached: " + reasonOf(errno);
        return reached;
    }
    const bool folderNow = S_ISDIR(facts->mode);
    if (S_ISLNK(facts->mode)) {
        reached.why = "It is now a link";
    } else if (!folderNow && !S_ISREG(facts->mode)) {
        reached.why = "It is not a file or a folder but a device, socket or pipe";
    } else if (folderNow != (expected == ItemType::Folder)) {
        reached.why = std::string("It is no longer ") + typeWords(expected);
    }
    reached.parent = std::move(folder);
    reached.parts = std::move(*parts);
    reached.facts = *facts;
    return reached;
}

// The item as shown, reached again now; `refused` says why it cannot be
// acted on.
struct Checked {
    Reached reached;
    std::string refused;
};

// `why` after the words of an outcome ("Not deleted: "), or alone.
std::string after(const char* outcome, std::string why) {
    if (outcome[0] != '\0' && !why.empty()) {
        why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    }
    return outcome + why;
}

Checked reachShown(const ShownItem& item, const char* outcome) {
    Checked checked{.reached = reach(item.path, item.type), .refused = {}};
    const Reached& reached = checked.reached;
    if (!reached.why.empty()) {
        checked.refused = after(outcome, reached.why);
    } else if (!isShown(reached.facts, item)) {
        checked.refused =
            after(outcome, "It is no longer the item that was shown: another has taken its name");
    } else {
        const auto parentFacts = factsOfOpen(checked.reached.parent.get());
        if (parentFacts && !sameMount(*parentFacts, reached.facts)) {
            checked.refused = after(outcome, "Another file system is mounted here");
        }
    }
    return checked;
}

// Why the item may not go, by the junk cleaner's rules: a folder as a
// location would be judged, a file by the folder holding it.
std::string protection(const Reached& reached, const ShownItem& item, const ProtectedPlaces& places,
                       const char* outcome) {
    std::optional<Refusal> refusal;
    if (item.type == ItemType::Folder) {
        const UniqueFd folder(openat(reached.parent.get(), reached.parts.leaf.c_str(),
                                     O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const auto facts = folder ? factsOfOpen(folder.get()) : std::nullopt;
        if (!facts || !isShown(*facts, item)) {
            return std::string(outcome) + "it is no longer the item that was shown";
        }
        refusal = judgeOpenFolder(folder.get(), places, AtStake::Folder);
    } else {
        refusal = judgeOpenFolder(reached.parent.get(), places, AtStake::FilesInFolder);
    }
    return refusal ? outcome + refusalWords(*refusal, item.path) : std::string();
}

// ---- The trash ----

constexpr const char* notTrashed = "Not moved to the trash: ";

// The user's trash in the home folder: $XDG_DATA_HOME/Trash, where only an
// absolute XDG_DATA_HOME counts.
std::string homeTrashPath(const EnvironmentLookup& getEnvironment) {
    const char* data = getEnvironment("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') {
        return joined(data, "Trash");
    }
    const std::string home = homeFolder(getEnvironment);
    return home.empty() ? std::string() : joined(home, ".local/share/Trash");
}

// What the nearest folder of `path` that exists is, following links.
std::optional<EntryFacts> nearestExisting(std::string path) {
    while (!path.empty()) {
        struct statx info {};
        if (statx(AT_FDCWD, path.c_str(), AT_NO_AUTOMOUNT, statxMask, &info) == 0) {
            return factsOf(info);
        }
        if (path == "/") {
            break;
        }
        const std::size_t cut = path.find_last_of('/');
        path.resize(cut == 0 ? 1 : cut);
    }
    return std::nullopt;
}

TrashFolderState folderState(int folder, const char* name, unsigned uid) {
    const auto facts = factsAt(folder, name);
    if (facts) {
        return S_ISDIR(facts->mode) && facts->uid == uid ? TrashFolderState::Usable
                                                         : TrashFolderState::Unusable;
    }
    if (errno != ENOENT) {
        return TrashFolderState::Unusable;
    }
    return faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0 ? TrashFolderState::Missing
                                                                : TrashFolderState::Unusable;
}

struct TrashSite {
    TrashFacts facts;
    TrashChoice choice;
    UniqueFd top; // the top folder of the item's file system
};

// Learns what trash the item would go to, making nothing.
TrashSite findTrash(const Reached& reached, const EnvironmentLookup& getEnvironment) {
    TrashSite site;
    TrashFacts& facts = site.facts;
    facts.uid = geteuid();
    struct statvfs volume {};
    facts.readOnly = fstatvfs(reached.parent.get(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0;
    facts.homeTrash = homeTrashPath(getEnvironment);
    if (!facts.homeTrash.empty()) {
        const auto home = nearestExisting(facts.homeTrash);
        facts.onHomeTrashFileSystem = home && sameMount(*home, reached.facts);
    }

    // Up from the item's folder while ".." stays on its mount.
    UniqueFd top(fcntl(reached.parent.get(), F_DUPFD_CLOEXEC, 0));
    std::size_t depth = reached.parts.folders.size();
    while (depth > 0) {
        UniqueFd up(openat(top.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        const auto upFacts = up ? factsOfOpen(up.get()) : std::nullopt;
        if (!upFacts || !sameMount(*upFacts, reached.facts)) {
            break;
        }
        top = std::move(up);
        --depth;
    }
    facts.topFolder = pathOfFolders(reached.parts.folders, depth);
    const std::string uid = std::to_string(facts.uid);
    if (const auto shared = factsAt(top.get(), ".Trash")) {
        facts.sharedTrashSafe = S_ISDIR(shared->mode) && (shared->mode & S_ISVTX) != 0;
        const UniqueFd sharedFd(openat(top.get(), ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (facts.sharedTrashSafe && sharedFd) {
            facts.sharedUserFolder = folderState(sharedFd.get(), uid.c_str(), facts.uid);
        }
    }
    facts.ownTrash = folderState(top.get(), (".Trash-" + uid).c_str(), facts.uid);
    site.choice = chooseTrash(facts);
    site.top = std::move(top);
    return site;
}

// Opens the folder `name` in `folder`, making it first when missing, and
// only when it is a real folder of this user's.
UniqueFd openOwnFolder(int folder, const char* name, unsigned uid) {
    if (mkdirat(folder, name, 0700) != 0 && errno != EEXIST) {
        return UniqueFd();
    }
    UniqueFd opened(openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const auto facts = opened ? factsOfOpen(opened.get()) : std::nullopt;
    if (!facts || facts->uid != uid) {
        errno = facts ? EPERM : errno;
        return UniqueFd();
    }
    return opened;
}

// Makes `path` and the folders above it that are missing, as the user's own.
UniqueFd openHomeTrash(const std::string& path) {
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        mkdir(path.substr(0, at).c_str(), 0700);
    }
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return UniqueFd();
    }
    return UniqueFd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The trash folder the choice names, made where it is missing.
UniqueFd openTrash(const TrashSite& site) {
    const unsigned uid = site.facts.uid;
    const std::string uidName = std::to_string(uid);
    switch (site.choice.kind) {
    case TrashKind::None:
        break;
    case TrashKind::Home:
        return openHomeTrash(site.facts.homeTrash);
    case TrashKind::SharedTop: {
        const UniqueFd shared(
            openat(site.top.get(), ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const auto facts = shared ? factsOfOpen(shared.get()) : std::nullopt;
        if (!facts || (facts->mode & S_ISVTX) == 0) {
            errno = facts ? EPERM : errno;
            return UniqueFd();
        }
        return openOwnFolder(shared.get(), uidName.c_str(), uid);
    }
    case TrashKind::OwnTop:
        return openOwnFolder(site.top.get(), (".Trash-" + uidName).c_str(), uid);
    }
    return UniqueFd();
}

std::tm localTime(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Renames without replacing what is there; where the file system cannot
// promise that, only after finding the name free.
int renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to) {
    if (renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    if (factsAt(toFolder, to)) {
        errno = EEXIST;
        return -1;
    }
    return renameat(fromFolder, from, toFolder, to);
}

// ---- Permanent deletion ----

struct CloseListing {
    void operator()(DIR* listing) const { closedir(listing); }
};
using Listing = std::unique_ptr<DIR, CloseListing>;

struct Level {
    std::string name; // in the folder above
    FileIdentity identity;
    Listing listing; // null while closed to spare descriptors
    // Entries that stay, which a listing opened again passes over.
    std::unordered_set<std::string> kept = {};
    bool anyLeft = false;
};

// A quarter of what the process may hold, leaving the rest to its other work.
std::size_t openLevelsAllowed() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return mostOpenLevels;
    }
    return std::clamp<std::size_t>(static_cast<std::size_t>(limit.rlim_cur / 4), 2, mostOpenLevels);
}

struct Deletion {
    RemovalOutcome outcome;
    const std::string& top; // the item's path
    std::vector<Level> levels = {};
    EntryFacts itemFacts = {};
    std::uint64_t removed = 0;
    std::uint64_t reported = 0;
    const RemovalProgress& progress;
    std::size_t openLevels = openLevelsAllowed();

    std::string pathOf(std::string_view name) const {
        std::string path = top;
        for (std::size_t i = 1; i < levels.size(); ++i) {
            path += '/';
            path += levels[i].name;
        }
        if (!name.empty()) {
            path += '/';
            path += name;
        }
        return path;
    }
    void problem(std::string_view name, std::string reason) {
        outcome.problems.push_back({pathOf(name), std::move(reason)});
    }
    void countRemoved() {
        ++removed;
        if (progress && removed - reported >= progressStep) {
            reported = removed;
            progress(removed);
        }
    }
};

Listing listingOf(UniqueFd folder) {
    DIR* listing = fdopendir(folder.get());
    if (listing != nullptr) {
        folder.release();
    }
    return Listing(listing);
}

// Opens the folder `name` in `parent` as a level, when it is still what was
// examined (a swap for a link or another folder meanwhile fails).
std::optional<Level> openLevel(int parent, const std::string& name, const FileIdentity& identity) {
    UniqueFd folder(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const auto facts = folder ? factsOfOpen(folder.get()) : std::nullopt;
    if (!facts || facts->identity != identity) {
        return std::nullopt;
    }
    Listing listing = listingOf(std::move(folder));
    if (!listing) {
        return std::nullopt;
    }
    return Level{.name = name, .identity = identity, .listing = std::move(listing)};
}

// Closes the listing that a new deepest level pushes out of the open ones:
// those open are always the deepest.
void spareDescriptors(std::vector<Level>& levels, std::size_t allowed) {
    if (levels.size() > allowed) {
        levels[levels.size() - allowed - 1].listing.reset();
    }
}

void visitEntry(Deletion& deletion, const char* name) {
    Level& level = deletion.levels.back();
    const int folder = dirfd(level.listing.get());
    const auto facts = factsAt(folder, name);
    if (!facts) {
        if (errno != ENOENT) {
            deletion.problem(name, reasonOf(errno));
            level.kept.insert(name);
            level.anyLeft = true;
        }
        return;
    }
    if (!sameMount(*facts, deletion.itemFacts)) {
        deletion.problem(name, "another file system is mounted here");
        level.kept.insert(name);
        level.anyLeft = true;
        return;
    }
    if (!S_ISDIR(facts->mode)) {
        if (unlinkat(folder, name, 0) == 0 || errno == ENOENT) {
            deletion.countRemoved();
            return;
        }
        deletion.problem(name, reasonOf(errno));
        level.kept.insert(name);
        level.anyLeft = true;
        return;
    }
    std::optional<Level> child = openLevel(folder, name, facts->identity);
    if (!child) {
        deletion.problem(name, errno == EACCES ? reasonOf(errno) : "it changed while it was being removed");
        level.kept.insert(name);
        level.anyLeft = true;
        return;
    }
    deletion.levels.push_back(std::move(*child)); // `level` is not used after this
    spareDescriptors(deletion.levels, deletion.openLevels);
}

// The deepest level has been listed to its end: it goes unless something in
// it stays, from the level above, opened again by ".." when it was closed.
// False when the level above could not be reached again.
bool concludeLevel(Deletion& deletion) {
    Level finished = std::move(deletion.levels.back());
    deletion.levels.pop_back();
    Level& parent = deletion.levels.back();
    if (!parent.listing) {
        const int finishedFd = dirfd(finished.listing.get());
        auto reopened = openLevel(finishedFd, "..", parent.identity);
        if (!reopened) {
            deletion.problem("", "the folder holding it moved while it was being removed");
            return false;
        }
        parent.listing = std::move(reopened->listing);
    }
    finished.listing.reset();
    if (finished.anyLeft) {
        parent.kept.insert(finished.name);
        parent.anyLeft = true;
        return true;
    }
    if (unlinkat(dirfd(parent.listing.get()), finished.name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) {
        deletion.countRemoved();
        return true;
    }
    deletion.problem(finished.name, reasonOf(errno));
    parent.kept.insert(finished.name);
    parent.anyLeft = true;
    return true;
}

// Deletes everything inside the folder at the first level; true when it all went.
bool deleteContents(Deletion& deletion, std::stop_token stop) {
    while (!deletion.levels.empty()) {
        Level& level = deletion.levels.back();
        errno = 0;
        const dirent* entry = readdir(level.listing.get());
        if (entry != nullptr) {
            const std::string_view name(entry->d_name);
            if (name == "." || name == ".." || level.kept.contains(entry->d_name)) {
                continue;
            }
            if (stop.stop_requested()) {
                deletion.outcome.stopped = true;
                return false;
            }
            visitEntry(deletion, entry->d_name);
            continue;
        }
        if (errno != 0) {
            deletion.problem("", "what it holds could not be listed: " + reasonOf(errno));
            level.anyLeft = true;
        }
        if (deletion.levels.size() == 1) {
            return !level.anyLeft;
        }
        if (!concludeLevel(deletion)) {
            return false;
        }
    }
    return false;
}

} // namespace

ItemLookup lookAtItem(const std::string& path, ItemType expected) {
    Reached reached = reach(path, expected);
    if (!reached.why.empty()) {
        return {.item = std::nullopt, .why = reached.why};
    }
    return {.item = ShownItem{.path = path,
                              .type = expected,
                              .identity = reached.facts.identity,
                              .born = reached.facts.born},
            .why = {}};
}

std::string whyProtected(const ShownItem& item, const ProtectedPlaces& places) {
    const Checked checked = reachShown(item, "");
    return checked.refused.empty() ? protection(checked.reached, item, places, "") : checked.refused;
}

TrashPlace trashFor(const ShownItem& item, const EnvironmentLookup& getEnvironment) {
    const Checked checked = reachShown(item, "");
    if (!checked.refused.empty()) {
        return {.available = false, .folder = {}, .why = checked.refused};
    }
    const TrashSite site = findTrash(checked.reached, getEnvironment);
    return {.available = site.choice.kind != TrashKind::None,
            .folder = site.choice.folder,
            .why = site.choice.why};
}

RemovalOutcome moveToTrash(const ShownItem& item, const ProtectedPlaces& places,
                           const EnvironmentLookup& getEnvironment,
                           std::chrono::system_clock::time_point now) {
    RemovalOutcome outcome;
    const Checked checked = reachShown(item, notTrashed);
    if (!checked.refused.empty()) {
        outcome.refused = checked.refused;
        return outcome;
    }
    const Reached& reached = checked.reached;
    outcome.refused = protection(reached, item, places, notTrashed);
    if (!outcome.refused.empty()) {
        return outcome;
    }
    const TrashSite site = findTrash(reached, getEnvironment);
    if (site.choice.kind == TrashKind::None) {
        outcome.refused = site.choice.why;
        return outcome;
    }
    const UniqueFd trash = openTrash(site);
    const UniqueFd files = trash ? openOwnFolder(trash.get(), "files", site.facts.uid) : UniqueFd();
    const UniqueFd info = files ? openOwnFolder(trash.get(), "info", site.facts.uid) : UniqueFd();
    const auto trashFacts = info ? factsOfOpen(files.get()) : std::nullopt;
    if (!trashFacts) {
        outcome.refused = std::string(notTrashed) + "the trash " + site.choice.folder +
                          " could not be used: " + reasonOf(errno);
        return outcome;
    }
    if (!sameMount(*trashFacts, reached.facts)) {
        outcome.refused = std::string(notTrashed) + "the trash " + site.choice.folder +
                          " lies on another file system, and nothing is copied across";
        return outcome;
    }
    // Neither the trash itself, what holds it, nor what is in it already.
    const std::vector<FileIdentity> aboveTrash = folderAndAbove(files.get());
    if (std::find(aboveTrash.begin(), aboveTrash.end(), item.identity) != aboveTrash.end()) {
        outcome.refused = std::string(notTrashed) + "it holds the trash " + site.choice.folder;
        return outcome;
    }
    const std::vector<FileIdentity> aboveItem = folderAndAbove(reached.parent.get());
    const auto trashIdentity = factsOfOpen(trash.get());
    if (trashIdentity &&
        std::find(aboveItem.begin(), aboveItem.end(), trashIdentity->identity) != aboveItem.end()) {
        outcome.refused = std::string(notTrashed) + "it is in the trash already";
        return outcome;
    }

    const std::string text =
        trashInfoText(recordedPath(item.path, site.choice.kind, site.facts.topFolder), localTime(now));
    const std::string& leaf = reached.parts.leaf;
    // The record is claimed first, so that no two removals take one name.
    for (unsigned attempt = 1; attempt <= 10000; ++attempt) {
        const std::string name = trashEntryName(leaf, attempt);
        const std::string infoName = name + ".trashinfo";
        UniqueFd record(
            openat(info.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!record) {
            if (errno == EEXIST) {
                continue;
            }
            outcome.refused =
                std::string(notTrashed) + "its record in the trash could not be made: " + reasonOf(errno);
            return outcome;
        }
        const bool written = writeAll(record.get(), text) && fsync(record.get()) == 0;
        const int writeError = errno;
        record.reset();
        if (!written) {
            unlinkat(info.get(), infoName.c_str(), 0);
            outcome.refused = std::string(notTrashed) +
                              "its record in the trash could not be written: " + reasonOf(writeError);
            return outcome;
        }
        if (renameNoReplace(reached.parent.get(), leaf.c_str(), files.get(), name.c_str()) != 0) {
            const int error = errno;
            unlinkat(info.get(), infoName.c_str(), 0);
            if (error == EEXIST) {
                continue; // an entry without a record holds the name
            }
            outcome.refused = std::string(notTrashed) + reasonOf(error);
            return outcome;
        }
        // What went must be what was checked; anything that slipped in
        // between goes back where it was.
        const auto moved = factsAt(files.get(), name.c_str());
        if (!moved || !isShown(*moved, item)) {
            if (renameNoReplace(files.get(), name.c_str(), reached.parent.get(), leaf.c_str()) == 0) {
                unlinkat(info.get(), infoName.c_str(), 0);
            }
            outcome.refused = std::string(notTrashed) + "it changed while it was being moved";
            return outcome;
        }
        outcome.gone = true;
        return outcome;
    }
    outcome.refused = std::string(notTrashed) + "the trash has no free name for it";
    return outcome;
}

RemovalOutcome deletePermanently(const ShownItem& item, const ProtectedPlaces& places, std::stop_token stop,
                                 const RemovalProgress& progress) {
    constexpr const char* notDeleted = "Not deleted: ";
    const Checked checked = reachShown(item, notDeleted);
    if (!checked.refused.empty()) {
        return {.refused = checked.refused};
    }
    const Reached& reached = checked.reached;
    if (std::string refused = protection(reached, item, places, notDeleted); !refused.empty()) {
        return {.refused = std::move(refused)};
    }
    const int parent = reached.parent.get();
    const std::string& leaf = reached.parts.leaf;
    if (item.type == ItemType::File) {
        RemovalOutcome outcome;
        if (unlinkat(parent, leaf.c_str(), 0) == 0) {
            outcome.gone = true;
            if (progress) {
                progress(1);
            }
        } else {
            outcome.problems.push_back({item.path, reasonOf(errno)});
        }
        return outcome;
    }

    Deletion deletion{.outcome = {}, .top = item.path, .progress = progress};
    deletion.itemFacts = reached.facts;
    std::optional<Level> top = openLevel(parent, leaf, item.identity);
    if (!top) {
        deletion.outcome.problems.push_back({item.path, errno == EACCES ? reasonOf(errno) : "it changed"});
        return deletion.outcome;
    }
    deletion.levels.push_back(std::move(*top));
    if (deleteContents(deletion, stop)) {
        deletion.levels.clear();
        if (unlinkat(parent, leaf.c_str(), AT_REMOVEDIR) == 0) {
            deletion.outcome.gone = true;
            deletion.countRemoved();
        } else {
            deletion.outcome.problems.push_back({item.path, reasonOf(errno)});
        }
    }
    if (progress && deletion.removed != deletion.reported) {
        progress(deletion.removed);
    }
    return std::move(deletion.outcome);
}
