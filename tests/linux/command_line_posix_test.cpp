// The window's scan root from a Linux path.
#include "app/command_line.h"
#include "platform/volume.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(ScanRootTest, AFolderThatCanBeListedIsScannedElseTheSystemDriveWithANotice) {
    // The check gives back the reason a folder cannot be listed, so an empty optional means that
    // it can be.
    const auto listable = [](const std::string&) { return std::optional<std::string>(); };
    const auto refused = [](const std::string&) { return std::optional<std::string>("Permission denied"); };

    // An empty path asks for no folder, so the system drive is no fallback here and needs no
    // notice, even though the check refuses everything.
    EXPECT_EQ(chooseScanRoot("", refused).path, systemDrivePath());
    EXPECT_EQ(chooseScanRoot("", refused).notice, "");

    const ScanRootChoice chosen = chooseScanRoot("/srv/data/", listable);
    EXPECT_EQ(chosen.path, "/srv/data");
    EXPECT_EQ(chosen.notice, "");
    EXPECT_EQ(chooseScanRoot("/", listable).path, "/");
    // A relative path is completed from the current folder and its ".." is resolved.
    EXPECT_EQ(chooseScanRoot("a/../b", listable).path, std::filesystem::current_path().string() + "/b");

    const ScanRootChoice closed = chooseScanRoot("/root/secret", refused);
    EXPECT_EQ(closed.path, systemDrivePath());
    EXPECT_EQ(closed.notice, "cannot open '/root/secret': Permission denied");
}

} // namespace
