// The window's scan root from a Windows path.
#include "app/command_line.h"
#include "platform/volume.h"

#include <cwctype>
#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(ScanRootTest, AFolderThatCanBeListedIsScannedElseTheSystemDriveWithANotice) {
    // The second argument stands for the attempt to list the folder: no value means it worked, a
    // text is the reason it failed. This keeps the test independent of the folders on the machine.
    const auto listable = [](const std::string&) { return std::optional<std::string>(); };
    const auto refused = [](const std::string&) { return std::optional<std::string>("Access is denied."); };

    EXPECT_EQ(chooseScanRoot("", refused).path, systemDrivePath());
    EXPECT_EQ(chooseScanRoot("", refused).notice, "");

    // The closing backslash is dropped from a folder but kept for a drive root, since C: alone
    // would mean the current folder on that drive.
    const ScanRootChoice chosen = chooseScanRoot("C:\\Données\\日本語\\", listable);
    EXPECT_EQ(chosen.path, "C:\\Données\\日本語");
    EXPECT_EQ(chosen.notice, "");
    EXPECT_EQ(chooseScanRoot("C:\\", listable).path, "C:\\");
    EXPECT_EQ(chooseScanRoot("C:/a/../b", listable).path, "C:\\b");

    const ScanRootChoice closed = chooseScanRoot("C:\\Secret", refused);
    EXPECT_EQ(closed.path, systemDrivePath());
    EXPECT_EQ(closed.notice, "cannot open 'C:\\Secret': Access is denied.");
}

TEST(ScanRootTest, TheSystemDriveIsWhereTheSystemsWindowsFolderIs) {
    wchar_t windows[MAX_PATH] = {};
    // The call returns the length, or 0 on failure, so this also makes sure there is a drive
    // letter to compare.
    ASSERT_GT(GetSystemWindowsDirectoryW(windows, MAX_PATH), 2u);
    const std::string drive = systemDrivePath();
    ASSERT_EQ(drive.size(), 3u) << drive;
    // The drive letter is expected in upper case, whichever case the system reports.
    EXPECT_EQ(static_cast<wint_t>(drive[0]), std::towupper(windows[0]));
    EXPECT_EQ(drive.substr(1), ":\\");
}

} // namespace
