#include "platform/junk_files.h"

#include "platform/windows/folder_listing.h"
#include "platform/windows/junk_rules.h"
#include "platform/windows/wide_text.h"

#include <cstdlib>
#include <stop_token>
#include <string>
#include <string_view>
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
    FolderContents contents;
    std::stop_token stop;
};

// Adds the files below the listed folder. A folder that cannot be opened
// holds nothing, one that may not be listed counts as not permitted, and a
// listing that fails part way as unreadable; the walk goes on either way.
void measureFolder(FolderListing& listing, const std::wstring& folder, Measure& measure) {
    ListedEntry entry;
    while (!measure.stop.stop_requested() && listing.next(entry)) {
        switch (cleanerRoleOf(entry.attributes)) {
        case CleanerRole::File:
            measure.contents.bytes += entry.size;
            break;
        case CleanerRole::Folder: {
            const std::wstring path = withSeparator(childPath(folder, entry.name));
            FolderListing child(path, FolderListing::AtLink::Stay);
            if (child.opened()) {
                measureFolder(child, path, measure);
            } else if (child.accessDenied()) {
                ++measure.contents.kept.notPermitted;
            }
            break;
        }
        case CleanerRole::FolderNotEntered:
            break;
        }
    }
    if (listing.failed()) {
        ++measure.contents.kept.unreadable;
    }
}

bool removeContents(FolderListing& listing, const std::wstring& folder, std::stop_token stop);

// Empties the folder while holding it, lets go of it, then removes it.
void removeFolder(const std::wstring& path, std::stop_token stop) {
    {
        FolderListing listing(withSeparator(path), FolderListing::AtLink::Stay, FolderListing::Keep::Held);
        if (listing.opened()) {
            removeContents(listing, withSeparator(path), stop);
        }
    }
    RemoveDirectoryW(path.c_str());
}

// Failures are ignored: what Windows refuses to delete (a file in use, one
// that may not be deleted) stays, and so do the folders above it.
bool removeContents(FolderListing& listing, const std::wstring& folder, std::stop_token stop) {
    ListedEntry entry;
    while (listing.next(entry)) {
        if (stop.stop_requested()) {
            return false;
        }
        const std::wstring path = childPath(folder, entry.name);
        switch (cleanerRoleOf(entry.attributes)) {
        case CleanerRole::File:
            DeleteFileW(path.c_str());
            break;
        case CleanerRole::Folder:
            removeFolder(path, stop);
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

bool isAbsolutePath(const char* value) {
    if (value == nullptr) {
        return false;
    }
    const std::string_view path(value);
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    const bool drive = path.size() >= 3 &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                       path[1] == ':' && separator(path[2]);
    const bool share = path.size() >= 3 && separator(path[0]) && separator(path[1]) && !separator(path[2]);
    return drive || share;
}

JunkFolderPaths junkFolderPaths(const EnvironmentLookup& getEnvironment) {
    const char* windir = getEnvironment("WINDIR");
    const char* temp = getEnvironment("TEMP");
    windir = isAbsolutePath(windir) ? windir : nullptr;
    temp = isAbsolutePath(temp) ? temp : nullptr;
    return {.windowsTemp = std::string(windir != nullptr ? windir : "C:\\Windows") + "\\Temp",
            .userTemp = temp != nullptr ? temp : "C:\\Temp",
            .prefetch = "C:\\Windows\\Prefetch",
            .updateDownloads = "C:\\Windows\\SoftwareDistribution\\Download"};
}

bool isProtectedFolder(const std::string& path) {
    const auto identity = identityOf(extendedPath(path));
    return identity && isProtectedIdentity(*identity);
}

// Windows keeps no rule of its own: whatever the system lets go is deleted,
// so the context is not needed.
FolderContents measureFolderContents(const std::string& path, const CleaningContext&, std::stop_token stop) {
    const std::wstring top = withSeparator(extendedPath(path));
    FolderListing listing(top, FolderListing::AtLink::Follow);
    Measure measure{.contents = {}, .stop = stop};
    if (listing.accessDenied()) {
        ++measure.contents.kept.notPermitted; // it may hold anything
    }
    measureFolder(listing, top, measure);
    return measure.contents;
}

// Windows itself refuses to delete a file that is open.
FilesInUse findFilesInUse() {
    return {};
}

bool emptyFolder(const std::string& path, const CleaningContext&, std::stop_token stop) {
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
    return removeContents(listing, top, stop);
}
