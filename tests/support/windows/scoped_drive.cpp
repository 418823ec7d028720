#include "windows/scoped_drive.h"

#include "platform/windows/unique_handle.h"
#include "platform/windows/wide_text.h"
#include "windows/wine_unix.h"

#include <cwctype>
#include <functional>
#include <windows.h>

namespace {

bool driveExists(const std::wstring& device) {
    return GetFileAttributesW((device + L"\\").c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Asks `done` every 20 ms until it says yes, `tries` times at most.
bool waitUntil(const std::function<bool()>& done, int tries) {
    for (int i = 0; i < tries && !done(); ++i) {
        Sleep(20);
    }
    return done();
}

// Wine runs a Unix program detached: waits until the drive is there, or not.
bool waitForDrive(const std::wstring& device, bool there) {
    return waitUntil([&] { return driveExists(device) == there; }, 100);
}

// Wine shows a folder by a drive it knows of, and learns of a drive's new
// link up to a second after the drive can be reached (longer under load).
// Until then the drive's root shows by its path through drive C: and with
// drive C's serial number, which changes when Wine learns of the drive: a
// folder's identity taken before that moment then differs from one taken
// after it. The drive is ready once its root shows as itself.
bool wineShowsDriveAsItself(const std::wstring& device) {
    const UniqueHandle root(CreateFileW((device + L"\\").c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!root) {
        return false;
    }
    std::wstring path(MAX_PATH + 1, L'\0');
    const DWORD length =
        GetFinalPathNameByHandleW(root.get(), path.data(), static_cast<DWORD>(path.size()), VOLUME_NAME_DOS);
    if (length == 0 || length >= path.size()) {
        return false;
    }
    path.resize(length);
    const std::wstring itself = L"\\\\?\\" + device + L"\\";
    return CompareStringOrdinal(path.c_str(), -1, itself.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The prefix's folder of drive links, from where Wine puts drive C:.
std::string dosDevicesFolder(const std::string& driveC) {
    std::string folder = driveC;
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    return folder.substr(0, folder.find_last_of('/'));
}

} // namespace

ScopedDrive::ScopedDrive(wchar_t letter, const std::string& folder)
    : device_{static_cast<wchar_t>(std::towupper(letter)), L':'}, folder_(toWide(folder)) {
    if (driveExists(device_)) {
        return;
    }
    const auto driveC = unixPathOf(L"C:\\");
    const auto target = unixPathOf(extendedPath(folder));
    if (driveC && target) {
        link_ = dosDevicesFolder(*driveC) + "/" + static_cast<char>(std::towlower(letter)) + ":";
        if (!runUnixProgram("/bin/ln", {"-s", "--", *target, link_})) {
            link_.clear();
            return;
        }
        made_ =
            waitForDrive(device_, true) && waitUntil([&] { return wineShowsDriveAsItself(device_); }, 250);
        return;
    }
    made_ = DefineDosDeviceW(0, device_.c_str(), folder_.c_str()) != 0;
}

ScopedDrive::~ScopedDrive() {
    // A link is removed even when the drive never became ready: left behind,
    // it would take the letter from every later run.
    if (!link_.empty()) {
        runUnixProgram("/bin/rm", {"-f", "--", link_});
        waitForDrive(device_, false);
        // Wine looks at its drives again at most once a second; until then
        // it would still show the folder, or one made later in its place
        // with the same inode, by the drive's letter.
        Sleep(1100);
    } else if (made_) {
        DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, device_.c_str(), folder_.c_str());
    }
}

std::string ScopedDrive::root() const {
    return toUtf8(device_) + "\\";
}
