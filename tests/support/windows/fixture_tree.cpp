/*
 * Builds real files, folders and links for tests under a root folder of the object's own in the
 * temporary folder, and removes that root when the object goes. Paths inside the tree are given
 * relative to the root, with either kind of slash; missing parents are made on the way, and a
 * failed step throws with the last Win32 error. Symbolic links are tried through Win32 first and
 * then through the Unix side of Wine. FIFOs, sockets and permission modes throw at once.
 */
#include "../fixture_tree.h"

#include "platform/windows/wide_text.h"
#include "windows/wine_unix.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>
#include <windows.h>
#include <winioctl.h>

namespace {

// The error number is read only here, so a call should be checked before another Win32 call can
// replace it.
void check(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error("fixture: " + what + ": error " + std::to_string(GetLastError()));
    }
}

std::string native(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Extended paths throughout, so neither depth nor trailing dots stand in the way.
std::wstring wide(const std::string& path) {
    return extendedPath(path);
}

void makeFolders(const std::string& path) {
    // The search starts behind the drive's root: for C:\a\b the first separator found is the one
    // after "a", so C:\a is made first and then C:\a\b.
    std::size_t at = path.find('\\', 3);
    for (;;) {
        const std::string folder = path.substr(0, at);
        if (CreateDirectoryW(wide(folder).c_str(), nullptr) == 0) {
            // A folder that is already there is fine, which lets several fixtures share parents.
            check(GetLastError() == ERROR_ALREADY_EXISTS, "create folder " + folder);
        }
        // Without a further separator, substr took the whole path, so the last folder has just
        // been made.
        if (at == std::string::npos) {
            return;
        }
        at = path.find('\\', at + 1);
    }
}

void makeParents(const std::string& path) {
    makeFolders(path.substr(0, path.find_last_of('\\')));
}

// Empties and removes the folder; links are removed, never followed.
void removeTree(const std::wstring& folder) {
    WIN32_FIND_DATAW entry;
    // The search handle stays open through the recursion, one for each level of the tree.
    const HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &entry,
                                         FindExSearchNameMatch, nullptr, 0);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring path = folder + L"\\" + name;
            // A read-only entry would refuse deletion, so its attributes are reset first. The
            // branch below uses the attributes the search found, not the reset ones.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            const DWORD attributes = entry.dwFileAttributes;
            // Only a real folder is entered. A link to a folder carries the reparse flag and falls
            // to the other branch, where DeleteFileW fails on it and RemoveDirectoryW takes away
            // the link but leaves its target.
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                removeTree(path);
            } else if (!DeleteFileW(path.c_str())) {
                RemoveDirectoryW(path.c_str());
            }
        } while (FindNextFileW(find, &entry));
        // The search must be closed before the folder is removed, because an open handle would
        // hold the folder in place.
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

// Wine's CreateSymbolicLinkW makes nothing; there a Unix link, which Wine
// shows as a link, is made by the Unix ln, which Wine can start.
bool makeUnixLink(const std::wstring& link, const std::string& target) {
    std::string unixTarget = target;
    // A relative target only has its slashes turned, so ..\a becomes ../a and still counts from
    // the link's folder. One with a drive letter is replaced below by the Unix path it stands for.
    std::replace(unixTarget.begin(), unixTarget.end(), '\\', '/');
    if (target.size() > 2 && target[1] == ':') {
        const auto name = unixPathOf(toWide(target));
        if (!name) {
            return false;
        }
        unixTarget = *name;
    }
    // The link's folder exists, the link itself not yet: name the folder.
    const std::size_t slash = link.find_last_of(L'\\');
    const auto folder = unixPathOf(link.substr(0, slash));
    if (!folder || !runUnixProgram(
                       "/bin/ln", {"-s", "--", unixTarget, *folder + "/" + toUtf8(link.substr(slash + 1))})) {
        return false;
    }
    // Wine runs a Unix program detached, so wait for the link to appear.
    for (int i = 0; i < 100 && GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) {
        // At most 100 waits of 20 ms, so about two seconds before the link counts as not made.
        Sleep(20);
    }
    return GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Shared by all trees of the process, so two of them never ask for the same number until it wraps;
// atomic, so threads may build trees at once.
std::atomic<unsigned> fixturesMade{0};

} // namespace

// Windows has no memory file system to offer: every tree goes to the temporary folder.
FixtureTree::FixtureTree(FixtureStorage) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    // For a buffer that is too small GetTempPathW returns the size it needs, so a length above
    // MAX_PATH is a failure as well as zero. On success the path ends in a backslash, and the name
    // can follow directly.
    check(length > 0 && length <= MAX_PATH, "GetTempPathW");
    const std::string base = toUtf8(std::wstring_view(temp, length)) + "quarvel-test-" +
                             std::to_string(GetCurrentProcessId()) + "-";
    for (unsigned attempt = 0;; ++attempt) {
        // The process id keeps concurrent test programs apart, the counter the trees within one,
        // and the tick count helps against folders left by an earlier process with the same id.
        root = base + std::to_string(fixturesMade++) + "-" + std::to_string(GetTickCount64() % 100000);
        if (CreateDirectoryW(wide(root).c_str(), nullptr)) {
            return;
        }
        // Only a name that is taken leads to another try, with a new number; any other error
        // throws at once, as does the 101st taken name.
        check(GetLastError() == ERROR_ALREADY_EXISTS && attempt < 100, "create " + root);
    }
}

FixtureTree::~FixtureTree() {
    // Failures are passed over here, as a destructor must not throw. Files a test still holds open
    // can therefore stay behind.
    removeTree(wide(root));
}

std::string FixtureTree::pathOf(const std::string& relative) const {
    // Only puts the path together; nothing is created or looked up.
    return root + "\\" + native(relative);
}

std::string FixtureTree::folder(const std::string& relative) {
    const std::string path = pathOf(relative);
    makeFolders(path);
    return path;
}

std::string FixtureTree::file(const std::string& relative, std::uint64_t size) {
    const std::string path = pathOf(relative);
    makeParents(path);
    // CREATE_ALWAYS empties a file that already exists, so a second call with the same name
    // replaces it.
    const HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    check(file != INVALID_HANDLE_VALUE, "create " + path);
    DWORD ignored = 0;
    // Large sizes cost no disk space where the file system can leave holes.
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    // The end is set without writing data, so the file reads as zeros. The result is kept until
    // the handle is closed, so that a failure does not leak it.
    const bool sized = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    check(sized, "size " + path);
    return path;
}

std::string FixtureTree::filledFile(const std::string& relative, std::size_t size) {
    const std::string path = pathOf(relative);
    makeParents(path);
    const HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    check(file != INVALID_HANDLE_VALUE, "create " + path);
    // Real data is written, unlike in file(), so the size is also taken up on disk. A size of
    // 100000 goes out as 65536 and then 34464 bytes; a size of 0 writes nothing.
    const std::string block(64 * 1024, 'q');
    bool written = true;
    for (std::size_t left = size; left > 0 && written;) {
        const DWORD chunk = static_cast<DWORD>(std::min(left, block.size()));
        DWORD done = 0;
        // A short write counts as a failure and ends the loop.
        written = WriteFile(file, block.data(), chunk, &done, nullptr) && done == chunk;
        left -= chunk;
    }
    CloseHandle(file);
    check(written, "write " + path);
    return path;
}

void FixtureTree::symlink(const std::string& relative, const std::string& target) {
    const std::string path = pathOf(relative);
    makeParents(path);
    const std::wstring link = wide(path);
    const std::wstring wideTarget = toWide(native(target));
    // A relative target is resolved from the link's folder.
    const std::string resolved =
        target.size() > 2 && target[1] == ':' ? target : path.substr(0, path.find_last_of('\\') + 1) + target;
    // Windows wants to know when a link is made whether it leads to a folder. The target must
    // therefore exist before the link does; a missing one gives a file link.
    const DWORD targetAttributes = GetFileAttributesW(wide(native(resolved)).c_str());
    const DWORD flags =
        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE |
        (targetAttributes != INVALID_FILE_ATTRIBUTES && (targetAttributes & FILE_ATTRIBUTE_DIRECTORY)
             ? SYMBOLIC_LINK_FLAG_DIRECTORY
             : 0);
    // A reported success is not enough: the link must also be visible, or the Unix way is tried.
    if (CreateSymbolicLinkW(link.c_str(), wideTarget.c_str(), flags) &&
        GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return;
    }
    check(makeUnixLink(link, native(target)), "symlink " + path);
}

void FixtureTree::hardLink(const std::string& relative, const std::string& existing) {
    const std::string path = pathOf(relative);
    makeParents(path);
    // Both names are relative to the root, whereas the target of symlink() is taken as it is
    // given.
    check(CreateHardLinkW(wide(path).c_str(), wide(pathOf(existing)).c_str(), nullptr) != 0, "link " + path);
}

void FixtureTree::fifo(const std::string&) {
    throw std::runtime_error("fixture: Windows has no FIFOs in folders");
}

void FixtureTree::socket(const std::string&) {
    throw std::runtime_error("fixture: Windows has no sockets in folders");
}

void FixtureTree::setMode(const std::string&, unsigned) {
    throw std::runtime_error("fixture: Windows has no permission bits");
}

std::string FixtureTree::chain(const std::string& relative, const std::string& name, int depth, int filesEach,
                               std::uint64_t deepestFileSize) {
    // The starting folder may exist already, but the levels below it must be new.
    folder(relative);
    std::string path = pathOf(relative);
    // Half the files are made before each subfolder and half after it, with
    // names that differ per level, as on Linux.
    std::vector<std::string> levels;
    for (int level = 0; level < depth; ++level) {
        path += "\\" + name;
        // An existing level is an error here, so the same chain cannot be made twice in one place.
        check(CreateDirectoryW(wide(path).c_str(), nullptr) != 0, "create " + path);
        levels.push_back(path);
    }
    const auto makeFiles = [&](int from, int to) {
        for (int level = 0; level < depth; ++level) {
            for (int i = from; i < to; ++i) {
                const std::string file = levels[static_cast<std::size_t>(level)] + "\\f" +
                                         std::to_string(level) + "-" + std::to_string(i) + ".txt";
                // CREATE_NEW refuses a name that is there already, so a file counted twice would
                // show as a failure.
                const HANDLE created = CreateFileW(wide(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                   FILE_ATTRIBUTE_NORMAL, nullptr);
                check(created != INVALID_HANDLE_VALUE, "create " + file);
                CloseHandle(created);
            }
        }
    };
    // The two calls split the numbers without gap or overlap: with filesEach at 5, the first makes
    // 0 and 1 on each level and the second 2 to 4.
    makeFiles(0, filesEach / 2);
    makeFiles(filesEach / 2, filesEach);
    if (deepestFileSize > 0) {
        // file() wants a path relative to the root, so the root and the backslash after it are cut
        // off. With a depth of 0 the file lands in the starting folder.
        file(path.substr(root.size() + 1) + "\\deepest.bin", deepestFileSize);
    }
    return path;
}

bool folderLinksCanBeRemoved() {
    // Wine's ntdll exports wine_get_version and that of Windows does not, so the answer is false
    // under Wine.
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr;
}
