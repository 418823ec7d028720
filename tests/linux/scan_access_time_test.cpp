// A scan leaves the access times of the folders it lists alone, so that the
// cleaner, which keeps what was used in the last day, still sees old folders
// as old after a scan.
#include "fixture_tree.h"
#include "scan_helpers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

TEST(ScanAccessTimeTest, ListingFoldersLeavesTheirAccessTimesAlone) {
    FixtureTree tree;
    const std::string root = tree.folder("root");
    tree.file("root/a/old.tmp", 10);
    tree.file("root/a/b/older.tmp", 10);
    // Accessed two days ago, modified three: without O_NOATIME even a mount
    // with relatime updates such an access time on the next listing.
    const auto secondsAgo = [](std::chrono::hours age) {
        return timespec{.tv_sec = time(nullptr) - std::chrono::seconds(age).count(), .tv_nsec = 0};
    };
    const timespec times[2] = {secondsAgo(48h), secondsAgo(72h)};
    for (const std::string& folder : {root, root + "/a", root + "/a/b"}) {
        ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0) << folder;
    }

    ScanState state;
    scan_helpers::scanToEnd(state, root);
    ASSERT_EQ(state.results()->root->fileCount, 2u);

    for (const std::string& folder : {root, root + "/a", root + "/a/b"}) {
        struct stat info {};
        ASSERT_EQ(stat(folder.c_str(), &info), 0) << folder;
        EXPECT_EQ(info.st_atim.tv_sec, times[0].tv_sec) << folder;
    }
}

} // namespace
