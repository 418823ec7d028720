/*
 * Checks the text parsers and path lookups that junk cleaning relies on, using literal inputs so
 * that no test reads the machine's real files. The parsers turn account, user folder, mount and
 * tmpfiles text into lists. The mount and exclusion lists are then what the path lookups search,
 * so those tests pin down both the parsed form and the answers drawn from it.
 */
#include "platform/linux/junk_locations.h"
#include "platform/linux/junk_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(JunkLocationsTest, EveryHomeOfThePasswordFileIsRead) {
    // The home is the sixth colon-separated field. The man entry counts despite its nologin shell,
    // while the line without fields and the relative home yield nothing.
    const char* text = "root:x:0:0:root:/root:/bin/bash\n"
                       "man:x:6:12:man:/var/cache/man:/usr/sbin/nologin\n"
                       "# a comment\n"
                       "broken line\n"
                       "alice:x:1000:1000:Alice,,,:/home/alice:/bin/bash\n"
                       "odd:x:1001:1001::relative:/bin/sh\n";
    EXPECT_EQ(parsePasswdHomes(text), (std::vector<std::string>{"/root", "/var/cache/man", "/home/alice"}));
}

TEST(JunkLocationsTest, UserFoldersAreReadWithHomeExpandedAndTheHomeItselfLeftOut) {
    // The trailing slash of Downloads is trimmed. Templates expands to the home itself and is
    // dropped, since listing it would make the whole home count as one user folder.
    const char* text = "# This file is written by xdg-user-dirs-update\n"
                       "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                       "XDG_DOWNLOAD_DIR=\"$HOME/Downloads/\"\n"
                       "XDG_TEMPLATES_DIR=\"$HOME/\"\n"
                       "XDG_MUSIC_DIR=\"/srv/music\"\n"
                       "XDG_VIDEOS_DIR=relative\n";
    EXPECT_EQ(parseUserDirs(text, "/home/alice"),
              (std::vector<std::string>{"/home/alice/Desktop", "/home/alice/Downloads", "/srv/music"}));
}

TEST(JunkLocationsTest, ABindMountShowsTheFolderItComesFrom) {
    // The third field is the device, the fourth the root within that filesystem, the fifth the
    // mount point. Spaces arrive as octal \040 and must be decoded before paths are compared.
    const auto mounts =
        parseMountInfo("22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                       "40 22 8:1 /usr/local /tmp/x rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                       "41 22 8:1 /home/a\\040b /mnt/with\\040space rw - ext4 /dev/sda1 rw\n"
                       "50 22 0:45 / /mnt/usb rw - vfat /dev/sdb1 rw\n"
                       "51 22 0:45 /photos /media/photos rw - vfat /dev/sdb1 rw\n"
                       "60 22 0:99 /sub /srv/orphan rw - tmpfs none rw\n");
    // Fatal on a mismatch, because the next lines index into the vector.
    ASSERT_EQ(mounts.size(), 6u);
    EXPECT_EQ(mounts[2].root, "/home/a b");
    EXPECT_EQ(mounts[2].mountPoint, "/mnt/with space");
    struct Case {
        std::string path;
        std::uint64_t mount;
        std::optional<std::string> behind;
    };
    // For /media/photos/2026, mount 51 swaps /media/photos for its root /photos, giving
    // /photos/2026; mount 50 shows the root of the same device 0:45 at /mnt/usb, hence
    // /mnt/usb/photos/2026.
    const Case cases[] = {
        {"/tmp/x", 40, "/usr/local"},
        {"/tmp/x/bin", 40, "/usr/local/bin"},
        {"/mnt/with space/Pictures", 41, "/home/a b/Pictures"},
        {"/media/photos/2026", 51, "/mnt/usb/photos/2026"},
        {"/tmp/y", 22, std::nullopt},      // a mount of the whole filesystem
        {"/srv/orphan", 60, std::nullopt}, // no other mount shows the filesystem
        {"/elsewhere", 40, std::nullopt},  // not on that mount at all
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pathBehindBindMount(c.path, c.mount, mounts), c.behind) << c.path;
    }
}

TEST(JunkLocationsTest, TmpfilesExclusionsAreTheXLinesWithSpecifiersWidened) {
    const char* text = "# comment\n"
                       "q /tmp 1777 root root 10d\n"
                       "x /tmp/systemd-private-%b-*\n"
                       "X /tmp/systemd-private-%b-*/tmp\n"
                       "x! %T/.X11-unix\n"
                       "x \"/var/tmp/with space\"\n"
                       "x relative\n"
                       "R /var/tmp/old\n";
    // The flag is true for x, which covers the contents too, and false for X, which covers the
    // entry alone. %b becomes a star and %T becomes /tmp.
    EXPECT_EQ(parseTmpfilesExclusions(text),
              (std::vector<CleaningExclusion>{{"/tmp/systemd-private-*-*", true},
                                              {"/tmp/systemd-private-*-*/tmp", false},
                                              {"/tmp/.X11-unix", true},
                                              {"/var/tmp/with space", true}}));
}

TEST(JunkLocationsTest, AnExclusionOfTheWholeWinsOverOneOfTheEntryAlone) {
    // Both patterns match /tmp/a/b, and the weaker one comes first, so stopping at the first match
    // would give the wrong answer.
    const std::vector<CleaningExclusion> exclusions{{"/tmp/a/*", false}, {"/tmp/a/b", true}};
    EXPECT_EQ(exclusionOf("/tmp/a/b", exclusions), Excluded::WithContents);
    EXPECT_EQ(exclusionOf("/tmp/a/c", exclusions), Excluded::OnlyItself);
    EXPECT_EQ(exclusionOf("/tmp/a/c/d", exclusions), Excluded::No) << "a star does not cross a slash";
    EXPECT_EQ(exclusionOf("/tmp/systemd-private-ab-cups.service-x", builtInExclusions()),
              Excluded::WithContents);
    EXPECT_EQ(exclusionOf("/tmp/.X11-unix", builtInExclusions()), Excluded::WithContents);
    EXPECT_EQ(exclusionOf("/tmp/build-123", builtInExclusions()), Excluded::No);
}

} // namespace
