/*
 * Checks which paths isVolumeRoot takes for the root of a mounted file system.
 */
#include "fixture_tree.h"
#include "platform/volume.h"

#include <gtest/gtest.h>

namespace {

TEST(VolumeTest, OnlyWhereAFileSystemIsMountedIsAVolumeRoot) {
    FixtureTree tree;
    tree.folder("inside");
    struct Case {
        std::string path;
        bool root;
    };
    // The fixture's folders exist but are no mounts, and a missing path gives false.
    for (const Case& c : {Case{"/", true}, Case{"/proc", true}, Case{tree.path(), false},
                          Case{tree.path() + "/inside", false}, Case{"/no/such/folder", false}}) {
        EXPECT_EQ(isVolumeRoot(c.path), c.root) << c.path;
    }
}

} // namespace
