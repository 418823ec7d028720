/*
 * Reads a folder's entry names through a directory stream on a duplicate of the caller's
 * descriptor, because closedir also closes the descriptor under the stream.
 */
#include "platform/linux/folder_names.h"

#include "platform/linux/unique_fd.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>

FolderNames readFolderNames(int fd) {
    FolderNames listing;
    UniqueFd copy(fcntl(fd, F_DUPFD_CLOEXEC, 0));
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(copy ? fdopendir(copy.get()) : nullptr, closedir);
    if (!dir) {
        return listing;
    }
    copy.release(); // the stream owns it now
    for (;;) {
        // readdir returns null both at the end and on failure, and only a failure sets errno, so a
        // stale value would make a full listing look incomplete.
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (entry == nullptr) {
            listing.complete = errno == 0;
            return listing;
        }
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            listing.names.emplace_back(entry->d_name);
        }
    }
}
