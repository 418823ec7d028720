/*
 * Turns environment variables and system files into the folders a cleaning may empty and the
 * places it must leave alone, then decides whether a folder is one of those places. Candidates and
 * protected places start as path text, but the decision compares device and inode numbers, so a
 * link or another spelling of a path cannot change it. A folder is opened once, and its resolved
 * path and judgement both come from that descriptor. The judgement climbs from the folder to the
 * root and, for a bind mount, climbs again from the place the mount shows. No state is kept
 * between calls.
 */
#include "platform/linux/junk_locations.h"

#include "platform/junk_files.h"
#include "platform/linux/junk_rules.h"
#include "platform/linux/unique_fd.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Only an absolute path is taken; anything else counts as unset.
const char* absolutePath(const char* value) {
    return value != nullptr && value[0] == '/' ? value : nullptr;
}

// The home folder the password database gives the effective user.
std::string passwordFileHome() {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return "";
    }
    // The entry's strings live in `buffer`, which ends with this function, so the returned string
    // has to be a copy.
    return found->pw_dir;
}

// `path` with the folder `prefix` taken off its front, or nothing when it
// does not lie in that folder.
std::optional<std::string> below(const std::string& path, const std::string& prefix) {
    // The general test below would fail for the root: in "/usr" the character after the prefix "/"
    // is "u", not a slash.
    if (prefix == "/") {
        return path;
    }
    if (path == prefix) {
        return std::string("/");
    }
    // The slash test keeps "/usr/localhost" from counting as below "/usr/local". Equal paths were
    // handled above, so the index is inside the string.
    if (path.starts_with(prefix) && path[prefix.size()] == '/') {
        return path.substr(prefix.size());
    }
    return std::nullopt;
}

// Undoes below(): "/usr" and "/bin" give "/usr/bin", "/" and "/bin" give "/bin", and a rest of "/"
// gives the folder itself without a trailing slash. `rest` must start with a slash.
std::string joined(const std::string& folder, const std::string& rest) {
    if (rest == "/") {
        return folder;
    }
    return folder == "/" ? rest : folder + rest;
}

struct OpenedFolder {
    UniqueFd fd;
    FileIdentity identity;
};

// Opens the folder `path` names, following links, only to look at it.
std::optional<OpenedFolder> openToJudge(const std::string& path) {
    // O_PATH needs no read permission on the folder itself, so one the user may not list can still
    // be judged. Such a descriptor serves for fstat and for opening "..", but not for listing.
    UniqueFd fd(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (!fd || fstat(fd.get(), &info) != 0) {
        return std::nullopt;
    }
    return OpenedFolder{std::move(fd), {info.st_dev, info.st_ino}};
}

std::optional<FileIdentity> identityOfPath(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return std::nullopt;
    }
    return FileIdentity{info.st_dev, info.st_ino};
}

// Judges the folder whose chain up to the root is `chain`, the folder first.
std::optional<Refusal> judge(const std::vector<FileIdentity>& chain, const ProtectedPlaces& places,
                             AtStake atStake) {
    if (chain.empty()) {
        return std::nullopt;
    }
    const FileIdentity self = chain.front();
    // Being a protected folder, or holding one at any depth, matters only
    // when the folder itself would go.
    const std::vector<const std::vector<ProtectedFolder>*> whole =
        atStake == AtStake::Folder ? std::vector{&places.held, &places.trees}
                                   : std::vector<const std::vector<ProtectedFolder>*>{};
    // The held places come first, which settles the refusal that is reported: the root is named as
    // "/" itself, not as the holder of /bin.
    for (const auto* list : whole) {
        for (const ProtectedFolder& folder : *list) {
            const std::optional<OpenedFolder> opened = openToJudge(folder.path);
            if (!opened) {
                continue;
            }
            // Climbing from the protected folder avoids searching everything below the judged one.
            // With /data judged and /data/Music held, the climb gives Music, data and the root;
            // data is found, so the refusal says that it holds /data/Music.
            const std::vector<FileIdentity> above = folderAndAbove(opened->fd.get());
            if (std::find(above.begin(), above.end(), self) != above.end()) {
                return Refusal{.kind = folder.kind, .folder = folder.path, .holds = opened->identity != self};
            }
        }
    }
    // Lying below a system folder, unless in one of its temporary folders:
    // the nearest of them above decides.
    std::vector<std::optional<FileIdentity>> allowed;
    for (const std::string& folder : places.allowed) {
        allowed.push_back(identityOfPath(folder));
    }
    // A tree that does not exist still gets an empty entry, because a position found here is used
    // as the index into places.trees below.
    std::vector<std::optional<FileIdentity>> trees;
    for (const ProtectedFolder& tree : places.trees) {
        trees.push_back(identityOfPath(tree.path));
    }
    // The chain starts with the folder itself. For /var/tmp/x it meets the allowed /var/tmp before
    // /var and nothing is refused; for /var/log it meets /var first and is refused.
    for (const FileIdentity& folder : chain) {
        if (std::find(allowed.begin(), allowed.end(), folder) != allowed.end()) {
            return std::nullopt;
        }
        const auto tree = std::find(trees.begin(), trees.end(), folder);
        if (tree != trees.end()) {
            const ProtectedFolder& found = places.trees[static_cast<std::size_t>(tree - trees.begin())];
            return Refusal{.kind = found.kind, .folder = found.path, .holds = false};
        }
    }
    return std::nullopt;
}

} // namespace

std::string homeFolder(const EnvironmentLookup& getEnvironment) {
    const char* home = absolutePath(getEnvironment("HOME"));
    return home != nullptr ? home : passwordFileHome();
}

std::vector<std::string> parsePasswdHomes(std::string_view text) {
    std::vector<std::string> homes;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        // name:password:uid:gid:gecos:home:shell
        std::size_t start = 0;
        // Each round moves `start` just past the next colon. In
        // "bin:x:2:2:bin:/bin:/usr/sbin/nologin" it goes 4, 6, 8, 10, 14, where the home begins; a
        // line with fewer than five colons ends at npos and is skipped.
        for (int field = 0; field < 5 && start != std::string::npos; ++field) {
            start = line.find(':', start);
            start = start == std::string::npos ? start : start + 1;
        }
        if (start == std::string::npos) {
            continue;
        }
        // Without a colon after the home, the count is still larger than what is left, so substr
        // takes the rest of the line.
        const std::string home = line.substr(start, line.find(':', start) - start);
        if (home.starts_with('/')) {
            homes.push_back(home);
        }
    }
    return homes;
}

std::vector<std::string> parseUserDirs(std::string_view text, const std::string& home) {
    std::vector<std::string> folders;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t equals = line.find('=');
        // The size test makes room for two separate quotes, so a lone quote after the equals sign
        // does not pass as both, and it comes before the line is indexed there.
        if (!line.starts_with("XDG_") || equals == std::string::npos || line.size() < equals + 3 ||
            line[equals + 1] != '"' || line.back() != '"') {
            continue;
        }
        // Takes off the name, the equals sign and both quotes: XDG_MUSIC_DIR="$HOME/Music" has 27
        // characters with the equals sign at 13, which leaves 11 for $HOME/Music.
        std::string value = line.substr(equals + 2, line.size() - equals - 3);
        if (value.starts_with("$HOME")) {
            value = home + value.substr(5);
        }
        // "$HOME/" must end up equal to `home` to be left out below. A lone "/" keeps its slash.
        while (value.size() > 1 && value.back() == '/') {
            value.pop_back();
        }
        if (value.starts_with('/') && value != home) {
            folders.push_back(value);
        }
    }
    return folders;
}

std::optional<std::string> pathBehindBindMount(const std::string& path, std::uint64_t mountId,
                                               const std::vector<MountEntry>& mounts) {
    const auto bind = std::find_if(mounts.begin(), mounts.end(),
                                   [&](const MountEntry& mount) { return mount.id == mountId; });
    if (bind == mounts.end() || bind->root == "/") {
        return std::nullopt;
    }
    const auto inMount = below(path, bind->mountPoint);
    if (!inMount) {
        return std::nullopt;
    }
    // The folder within its filesystem, then a mount that shows it, the one
    // showing the most of the filesystem first.
    const std::string inFilesystem = joined(bind->root, *inMount);
    const MountEntry* best = nullptr;
    for (const MountEntry& mount : mounts) {
        // Every mount that gets through shows the same folder, so the shortest root shows the
        // most; between equal roots the first listed stays.
        if (mount.major != bind->major || mount.minor != bind->minor || mount.id == bind->id ||
            !below(inFilesystem, mount.root) || (best != nullptr && best->root.size() <= mount.root.size())) {
            continue;
        }
        best = &mount;
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    // When /usr is a filesystem of its own and its /local is bound on /tmp/x, /tmp/x/bin becomes
    // /local/bin within the filesystem, and the mount on /usr turns that into /usr/local/bin. The
    // loop has already checked that below() gives a value here.
    return joined(best->mountPoint, *below(inFilesystem, best->root));
}

JunkFolderPaths junkFolderPaths(const EnvironmentLookup& getEnvironment) {
    const char* windir = absolutePath(getEnvironment("WINDIR"));
    const char* temp = absolutePath(getEnvironment("TEMP"));
    // TMPDIR is where programs here put their temporary files; TEMP is
    // honoured after it.
    const char* tmpdir = absolutePath(getEnvironment("TMPDIR"));
    JunkFolderPaths paths;
    paths.windowsTemp = windir != nullptr ? std::string(windir) + "/Temp" : "/var/tmp";
    // An empty or relative TMPDIR counts as unset, so TEMP is tried next.
    paths.userTemp = tmpdir != nullptr ? tmpdir : temp != nullptr ? temp : "/tmp";
    // The user's thumbnail cache stands in for the prefetch cache; the XDG
    // base directory rules ignore a cache home that is not absolute.
    if (const char* cache = absolutePath(getEnvironment("XDG_CACHE_HOME"))) {
        paths.prefetch = std::string(cache) + "/thumbnails";
    } else {
        paths.prefetch = homeFolder(getEnvironment) + "/.cache/thumbnails";
    }
    paths.updateDownloads = "/var/cache/apt/archives";
    return paths;
}

ProtectedPlaces protectedPlaces(const EnvironmentLookup& getEnvironment) {
    ProtectedPlaces places;
    // Every folder of the file-system hierarchy but the temporary ones; the
    // root and /home are only held, as homes and temporary folders lie below.
    for (const char* folder : {"/bin",    "/boot",       "/dev",   "/etc", "/lib", "/lib32", "/lib64",
                               "/libx32", "/lost+found", "/media", "/mnt", "/opt", "/proc",  "/root",
                               "/run",    "/sbin",       "/snap",  "/srv", "/sys", "/usr",   "/var"}) {
        places.trees.push_back({folder, ProtectedKind::System});
    }
    // Both lie below /var, a protected tree, and junkFolderPaths hands them out; without these
    // entries judge() would refuse them. /tmp needs none, as no tree covers it.
    places.allowed = {"/var/tmp", "/var/cache/apt/archives"};
    // A held place protects itself and the folders above it, while a tree also protects everything
    // below it.
    places.held.push_back({"/", ProtectedKind::System});
    places.held.push_back({"/home", ProtectedKind::System});

    const std::string home = homeFolder(getEnvironment);
    std::vector<std::string> homes = parsePasswdHomes(readWholeFile("/etc/passwd"));
    // The effective user's account may come from a source other than /etc/passwd, and HOME may
    // name yet another folder, so all of them are protected.
    homes.push_back(passwordFileHome());
    homes.push_back(home);
    // std::unique drops only neighbouring duplicates, hence the sort.
    std::sort(homes.begin(), homes.end());
    homes.erase(std::unique(homes.begin(), homes.end()), homes.end());
    for (const std::string& each : homes) {
        // An empty home means the password lookup failed; "/" is already held as a system folder.
        if (each.empty() || each == "/") {
            continue;
        }
        places.held.push_back({each, ProtectedKind::Home});
        for (const char* name : {"Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos"}) {
            places.held.push_back({each + "/" + name, ProtectedKind::UserFolder});
        }
    }
    // The user's own names for them, wherever they are.
    const char* config = absolutePath(getEnvironment("XDG_CONFIG_HOME"));
    const std::string userDirs =
        (config != nullptr ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
    for (const std::string& folder : parseUserDirs(readWholeFile(userDirs), home)) {
        places.held.push_back({folder, ProtectedKind::UserFolder});
    }
    return places;
}

std::vector<FileIdentity> folderAndAbove(int fd) {
    std::vector<FileIdentity> chain;
    // The climb works on a duplicate, so the caller's descriptor stays open.
    UniqueFd current(fcntl(fd, F_DUPFD_CLOEXEC, 0));
    while (current) {
        struct stat info {};
        if (fstat(current.get(), &info) != 0) {
            break;
        }
        const FileIdentity identity{info.st_dev, info.st_ino};
        if (!chain.empty() && chain.back() == identity) {
            break; // the root is its own parent
        }
        chain.push_back(identity);
        current = UniqueFd(openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    return chain;
}

std::string pathOfOpenFolder(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    // readlink adds no terminating null, so the length sets the end of the string. A completely
    // filled buffer may hold a cut-off path and counts as a failure.
    const ssize_t length = readlink(link, target, sizeof target);
    return length > 0 && length < static_cast<ssize_t>(sizeof target)
               ? std::string(target, static_cast<std::size_t>(length))
               : std::string();
}

std::vector<CleaningExclusion> systemExclusions() {
    std::vector<CleaningExclusion> exclusions = builtInExclusions();
    for (const char* folder :
         {"/etc/tmpfiles.d", "/run/tmpfiles.d", "/usr/local/lib/tmpfiles.d", "/usr/lib/tmpfiles.d"}) {
        // With an error code, a folder that does not exist gives an empty range instead of an
        // exception.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.path().extension() == ".conf") {
                const auto found = parseTmpfilesExclusions(readWholeFile(entry.path()));
                exclusions.insert(exclusions.end(), found.begin(), found.end());
            }
        }
    }
    return exclusions;
}

std::optional<Refusal> judgeOpenFolder(int fd, const ProtectedPlaces& places, AtStake atStake) {
    if (auto refusal = judge(folderAndAbove(fd), places, atStake)) {
        return refusal;
    }
    // A bind mount hides where its folder really is; it is judged there too.
    struct statx info {};
    const std::string path = pathOfOpenFolder(fd);
    // The mask tells whether the kernel filled in the mount id; without it the id means nothing
    // and the first judgement stands.
    if (path.empty() || statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_MNT_ID, &info) != 0 ||
        (info.stx_mask & STATX_MNT_ID) == 0) {
        return std::nullopt;
    }
    const auto behind =
        pathBehindBindMount(path, info.stx_mnt_id, parseMountInfo(readWholeFile("/proc/self/mountinfo")));
    const auto real = behind ? openToJudge(*behind) : std::nullopt;
    // The path behind the mount is worked out from text, and another mount may cover it, so it
    // counts only when it opens the very same folder.
    if (!real ||
        real->identity != FileIdentity{makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino}) {
        return std::nullopt;
    }
    // The folder is the same but ".." now leads elsewhere: from /tmp/x/bin the climb passed /tmp,
    // from /usr/local/bin it passes /usr and is refused.
    return judge(folderAndAbove(real->fd.get()), places, atStake);
}

ResolvedFolder resolveJunkFolder(const std::string& path, const ProtectedPlaces& places) {
    const std::optional<OpenedFolder> folder = openToJudge(path);
    if (!folder) {
        // A folder that cannot be opened keeps its path as given and carries no refusal;
        // emptyFolder judges again on the folder it opens.
        return {.path = path, .refusal = std::nullopt};
    }
    return {.path = pathOfOpenFolder(folder->fd.get()), .refusal = judgeOpenFolder(folder->fd.get(), places)};
}
