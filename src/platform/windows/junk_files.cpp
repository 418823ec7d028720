#include "platform/junk_files.h"

#include "platform/windows/folder_listing.h"
#include "platform/windows/protected_folders.h"
#include "platform/windows/wide_text.h"

#include <cstdlib>
#include <string>
#include <vector>
#include <windows.h>

// Every decision is taken from the folder listings' own attributes and
// reparse tags (reparse_rules.h), never from std::filesystem's status, which
// this toolchain's library reports as a plain folder for a junction.

namespace {

std::wstring childPath(const std::wstring& folder, std::wstring_view name) {
    std::wstring path = folder;
    path.append(name);
    return path;
}

std::wstring withSeparator(std::wstring path) {
    if (!path.empty() && path.back() != L'\\') {
        path += L'\\';
    }
    return path;
}

struct Measure {
    std::uint64_t bytes = 0;
    bool stopped = false;
};

// Adds the files below the listed folder; a folder that cannot be opened
// counts as empty, a listing that fails part way ends the whole walk.
void measureFolder(FolderListing& listing, const std::wstring& folder, Measure& measure) {
    ListedEntry entry;
    while (listing.next(entry)) {
        switch (cleanerRoleOf(entry.attributes)) {
        case CleanerRole::File:
            measure.bytes += entry.size;
            break;
        case CleanerRole::Folder: {
            const std::wstring path = withSeparator(childPath(folder, entry.name));
            FolderListing child(path, FolderListing::AtLink::Stay);
            if (child.opened()) {
                measureFolder(child, path, measure);
                if (measure.stopped) {
                    return;
                }
            }
            break;
        }
        case CleanerRole::FolderNotEntered:
            break;
        }
    }
    measure.stopped = listing.failed();
}

// Failures are ignored: what Windows refuses to delete (a file in use, one
// that may not be deleted) stays, and so do the folders above it.
bool removeContents(FolderListing& listing, const std::wstring& folder) {
    ListedEntry entry;
    while (listing.next(entry)) {
        const std::wstring path = childPath(folder, entry.name);
        switch (cleanerRoleOf(entry.attributes)) {
        case CleanerRole::File:
            DeleteFileW(path.c_str());
            break;
        case CleanerRole::Folder: {
            FolderListing child(withSeparator(path), FolderListing::AtLink::Stay, FolderListing::Keep::Held);
            if (child.opened()) {
                removeContents(child, withSeparator(path));
            }
        } // let go of the folder before removing it
            RemoveDirectoryW(path.c_str());
            break;
        case CleanerRole::FolderNotEntered:
            // Removes the link or junction, never what it points to.
            RemoveDirectoryW(path.c_str());
            break;
        }
    }
    return !listing.failed();
}

bool isProtectedIdentity(const FileIdentity& identity) {
    for (const std::string& folder :
         protectedFolderPaths([](const char* name) -> const char* { return std::getenv(name); })) {
        if (identityOf(extendedPath(folder)) == identity) {
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<std::string> protectedFolderPaths(const EnvironmentLookup& getEnvironment) {
    std::vector<std::string> folders{
        "C:\\",           "C:\\Windows", "C:\\Users", "C:\\Program Files", "C:\\Program Files (x86)",
        "C:\\ProgramData"};
    for (const char* name : {"WINDIR", "SystemRoot", "USERPROFILE", "ProgramFiles", "ProgramData"}) {
        const char* value = getEnvironment(name);
        if (value != nullptr && *value != '\0') {
            folders.emplace_back(value);
        }
    }
    // "C:" alone names the current folder of drive C, not its root.
    const char* drive = getEnvironment("SystemDrive");
    if (drive != nullptr && *drive != '\0') {
        folders.push_back(std::string(drive) + "\\");
    }
    return folders;
}

JunkFolderPaths junkFolderPaths(const EnvironmentLookup& getEnvironment) {
    const char* windir = getEnvironment("WINDIR");
    const char* temp = getEnvironment("TEMP");
    return {.windowsTemp = std::string(windir != nullptr ? windir : "C:\\Windows") + "\\Temp",
            .userTemp = temp != nullptr ? temp : "C:\\Temp",
            .prefetch = "C:\\Windows\\Prefetch",
            .updateDownloads = "C:\\Windows\\SoftwareDistribution\\Download"};
}

bool isProtectedFolder(const std::string& path) {
    const auto identity = identityOf(extendedPath(path));
    return identity && isProtectedIdentity(*identity);
}

std::uint64_t measureFolderContents(const std::string& path) {
    const std::wstring top = withSeparator(extendedPath(path));
    FolderListing listing(top, FolderListing::AtLink::Follow);
    Measure measure;
    measureFolder(listing, top, measure);
    return measure.bytes;
}

// Windows itself refuses to delete a file that is open.
FilesInUse findFilesInUse() {
    return {};
}

bool emptyFolder(const std::string& path, const FilesInUse&) {
    const std::wstring top = withSeparator(extendedPath(path));
    // Held while it is emptied, and checked as opened, so a link swapped in
    // after the check cannot redirect the deletion.
    FolderListing listing(top, FolderListing::AtLink::Follow, FolderListing::Keep::Held);
    if (!listing.opened()) {
        return listing.accessDenied(); // a folder that may not be listed counts as listed and empty
    }
    if (!listing.identity() || isProtectedIdentity(*listing.identity())) {
        return false;
    }
    return removeContents(listing, top);
}
