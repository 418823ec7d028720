#include "platform/junk_files.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Junctions and symbolic links: never entered, removed as themselves.
bool isLink(const fs::directory_entry& entry) {
    std::error_code error;
    const fs::file_status status = entry.symlink_status(error);
    return fs::is_symlink(status) || status.type() == fs::file_type::junction;
}

std::vector<std::string> protectedFolders() {
    std::vector<std::string> folders{
        "C:\\",           "C:\\Windows", "C:\\Users", "C:\\Program Files", "C:\\Program Files (x86)",
        "C:\\ProgramData"};
    for (const char* name : {"WINDIR", "USERPROFILE", "SystemDrive"}) {
        if (const char* value = std::getenv(name)) {
            folders.emplace_back(value);
        }
    }
    return folders;
}

// Only an absolute path (a drive and its root, or a network share) is taken;
// anything else counts as unset.
const char* absolutePath(const char* value) {
    return value != nullptr && fs::path(value).is_absolute() ? value : nullptr;
}

} // namespace

JunkFolderPaths junkFolderPaths(const EnvironmentLookup& getEnvironment) {
    const char* windir = absolutePath(getEnvironment("WINDIR"));
    const char* temp = absolutePath(getEnvironment("TEMP"));
    return {.windowsTemp = std::string(windir != nullptr ? windir : "C:\\Windows") + "\\Temp",
            .userTemp = temp != nullptr ? temp : "C:\\Temp",
            .prefetch = "C:\\Windows\\Prefetch",
            .updateDownloads = "C:\\Windows\\SoftwareDistribution\\Download"};
}

bool isProtectedFolder(const std::string& path) {
    for (const std::string& folder : protectedFolders()) {
        std::error_code error;
        if (fs::equivalent(fs::path(path), fs::path(folder), error)) {
            return true;
        }
    }
    return false;
}

// Windows keeps no rule of its own: whatever the system lets go is deleted,
// so the context is not needed.
FolderContents measureFolderContents(const std::string& path, const CleaningContext&, std::stop_token stop) {
    FolderContents contents;
    std::uint64_t& bytes = contents.bytes;
    std::error_code error;
    fs::recursive_directory_iterator it(fs::path(path), fs::directory_options::skip_permission_denied, error);
    for (; !error && !stop.stop_requested() && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        std::error_code ignored;
        if (isLink(*it)) {
            it.disable_recursion_pending(); // volume mount points are junctions too
        } else if (it->is_regular_file(ignored)) {
            bytes += it->file_size(ignored);
        }
    }
    return contents;
}

// Windows itself refuses to delete a file that is open.
FilesInUse findFilesInUse() {
    return {};
}

bool emptyFolder(const std::string& path, const CleaningContext&, std::stop_token stop) {
    if (isProtectedFolder(path)) {
        return false;
    }
    std::error_code error;
    fs::directory_iterator it(fs::path(path), fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        if (stop.stop_requested()) {
            return false;
        }
        std::error_code ignored;
        if (isLink(*it)) {
            fs::remove(it->path(), ignored);
        } else {
            fs::remove_all(it->path(), ignored);
        }
    }
    return !error;
}
