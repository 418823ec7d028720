#include "windows/scoped_drive.h"

#include "platform/windows/wide_text.h"
#include "windows/wine_unix.h"

#include <cwctype>
#include <windows.h>

namespace {

bool driveExists(const std::wstring& device) {
    return GetFileAttributesW((device + L"\\").c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Wine runs a Unix program detached: waits until the drive is there, or not.
bool waitForDrive(const std::wstring& device, bool there) {
    for (int i = 0; i < 100 && driveExists(device) != there; ++i) {
        Sleep(20);
    }
    return driveExists(device) == there;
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
        made_ = runUnixProgram("/bin/ln", {"-s", "--", *target, link_}) && waitForDrive(device_, true);
        return;
    }
    made_ = DefineDosDeviceW(0, device_.c_str(), folder_.c_str()) != 0;
}

ScopedDrive::~ScopedDrive() {
    if (!made_) {
        return;
    }
    if (!link_.empty()) {
        runUnixProgram("/bin/rm", {"-f", "--", link_});
        waitForDrive(device_, false);
        // Wine looks at its drives again at most once a second; until then
        // it would still show the folder, or one made later in its place
        // with the same inode, by the drive's letter.
        Sleep(1100);
    } else {
        DefineDosDeviceW(DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, device_.c_str(), folder_.c_str());
    }
}

std::string ScopedDrive::root() const {
    return toUtf8(device_) + "\\";
}
