#pragma once

#include "platform/junk_files.h"
#include "platform/linux/proc_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Readers of the system files that tell where the junk cleaner may not go,
// apart from the files themselves so they can be checked against samples.

// The user's home folder: HOME when it holds an absolute path, else the
// password database's.
std::string homeFolder(const EnvironmentLookup& getEnvironment);

// The home folders of /etc/passwd, in its order.
std::vector<std::string> parsePasswdHomes(std::string_view text);

// The folders of a user-dirs.dirs file (XDG_DOCUMENTS_DIR="$HOME/Documents"),
// with $HOME replaced by `home`. A folder that is the home folder itself is
// the file's way of saying the user has none of that kind, and is left out.
std::vector<std::string> parseUserDirs(std::string_view text, const std::string& home);

// Where the folder at `path`, on the mount `mountId`, shows on a mount of the
// whole filesystem, when that mount is a bind mount of one of its folders:
// a bind mount of /usr/local on /tmp/x makes /tmp/x/bin the folder
// /usr/local/bin. Nothing when the mount shows the whole filesystem or no
// mount of the filesystem shows the folder.
std::optional<std::string> pathBehindBindMount(const std::string& path, std::uint64_t mountId,
                                               const std::vector<MountEntry>& mounts);

// The path of the folder open as `fd`, as the kernel resolved it; empty when
// it cannot be told.
std::string pathOfOpenFolder(int fd);

// What the system's cleaner of temporary folders never removes: its
// built-in exclusions and those of every tmpfiles.d file (an exclusion that
// another file would override can only make cleaning keep more).
std::vector<CleaningExclusion> systemExclusions();

// The folder open as `fd` and every folder above it up to the root, as ".."
// leads, nearest first; a mount's ".." leads to the folder it is mounted on.
std::vector<FileIdentity> folderAndAbove(int fd);

// Why the folder open as `fd` may never lose what is at stake, judged on the
// folder itself and on the folders above it, and where it is a bind mount,
// on the folder it shows; nothing when it may.
std::optional<Refusal> judgeOpenFolder(int fd, const ProtectedPlaces& places,
                                       AtStake atStake = AtStake::Folder);
