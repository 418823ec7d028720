// The window's scan root from a Windows path.
#include "app/command_line.h"
#include "platform/volume.h"

#include <gtest/gtest.h>

namespace {

TEST(ScanRootTest, AFolderThatCanBeListedIsScannedElseTheSystemDriveWithANotice) {
    const auto listable = [](const std::string&) { return std::optional<std::string>(); };
    const auto refused = [](const std::string&) { return std::optional<std::string>("Access is denied."); };

    EXPECT_EQ(chooseScanRoot("", refused).path, systemDrivePath());
    EXPECT_EQ(chooseScanRoot("", refused).notice, "");

    const ScanRootChoice chosen = chooseScanRoot("C:\\Données\\日本語\\", listable);
    EXPECT_EQ(chosen.path, "C:\\Données\\日本語");
    EXPECT_EQ(chosen.notice, "");
    EXPECT_EQ(chooseScanRoot("C:\\", listable).path, "C:\\");
    EXPECT_EQ(chooseScanRoot("C:/a/../b", listable).path, "C:\\b");

    const ScanRootChoice closed = chooseScanRoot("C:\\Secret", refused);
    EXPECT_EQ(closed.path, systemDrivePath());
    EXPECT_EQ(closed.notice, "cannot open 'C:\\Secret': Access is denied.");
}

} // namespace
