#include "platform/linux/files_in_use.h"

#include "platform/linux/folder_names.h"
#include "platform/linux/proc_text.h"
#include "platform/linux/unique_fd.h"
#include "platform/memory.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

namespace {

void addOpenFiles(const std::string& processFolder, FilesInUse& inUse) {
    const UniqueFd fds(open((processFolder + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fds) {
        return;
    }
    for (const std::string& name : readFolderNames(fds.get()).names) {
        struct stat info {};
        if (fstatat(fds.get(), name.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode)) {
            inUse.insert({info.st_dev, info.st_ino});
        }
    }
}

// Maps name the device and inode the kernel holds. On a stacked filesystem
// such as overlayfs, older kernels show those of the layer below, so the
// mapped path is looked up too.
void addMappedFiles(const std::string& processFolder, FilesInUse& inUse, std::set<std::string>& pathsSeen) {
    std::ifstream maps(processFolder + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const auto range = parseMapsLine(line);
        if (!range || range->inode == 0) {
            continue;
        }
        inUse.insert({makedev(range->deviceMajor, range->deviceMinor), range->inode});
        struct stat info {};
        if (range->path.starts_with('/') && pathsSeen.insert(range->path).second &&
            stat(range->path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            inUse.insert({info.st_dev, info.st_ino});
        }
    }
}

// The folder a process's `cwd` or `root` link names, and every folder above
// it up to the root. Climbing stops at a folder already known, whose own
// folders above were added with it.
void addFolderAndAbove(const std::string& link, FilesInUse& inUse) {
    UniqueFd fd(open(link.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    while (fd) {
        struct stat info {};
        if (fstat(fd.get(), &info) != 0 || !inUse.insert({info.st_dev, info.st_ino}).second) {
            return;
        }
        fd = UniqueFd(openat(fd.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
}

} // namespace

FilesInUse findFilesInUse() {
    FilesInUse inUse;
    std::set<std::string> pathsSeen;
    for (const ProcessId process : listProcessIds().value_or(std::vector<ProcessId>{})) {
        const std::string processFolder = "/proc/" + std::to_string(process);
        addOpenFiles(processFolder, inUse);
        addMappedFiles(processFolder, inUse, pathsSeen);
        addFolderAndAbove(processFolder + "/cwd", inUse);
        addFolderAndAbove(processFolder + "/root", inUse);
    }
    return inUse;
}

OpenElsewhere takeWriteLease(int fd) {
    if (fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
        return OpenElsewhere::No;
    }
    return errno == EAGAIN || errno == EBUSY ? OpenElsewhere::Yes : OpenElsewhere::Unknown;
}
