/*
 * Feeds fixed text in the formats of the kernel's meminfo, maps and mountinfo files to the
 * parsers, so the expected values hold on whatever machine runs the tests. Besides well-formed
 * input, the cases cover missing figures, cut-off lines and escaped characters. Mount entries take
 * a second step: they are all parsed first and then filtered down to those worth scanning.
 */
#include "platform/linux/proc_text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(ProcTextTest, MemInfoGivesBytesAndTheLoadRoundedToTheNearestPercent) {
    struct Case {
        const char* text;
        std::uint64_t total, available;
        std::uint32_t load;
    };
    // The load is the share that is not available: (300 - 200) / 300 gives 33, (300 - 100) / 300
    // gives 67. Sizes in kB are multiplied by 1024 to give bytes.
    const Case cases[] = {
        {"MemTotal:       16384000 kB\nMemFree:         1000 kB\nMemAvailable:    8192000 kB\n",
         16384000ull * 1024, 8192000ull * 1024, 50},
        {"MemTotal: 300 kB\nMemAvailable: 200 kB\n", 300 * 1024, 200 * 1024, 33}, // 33.3
        {"MemTotal: 300 kB\nMemAvailable: 100 kB\n", 300 * 1024, 100 * 1024, 67}, // 66.7
        {"MemTotal: 200 kB\nMemAvailable: 1 kB\n", 200 * 1024, 1024, 100},        // 99.5 rounds up
        {"MemAvailable: 0 kB\nMemTotal: 4 kB\n", 4096, 0, 100},                   // order does not matter
        {"MemTotal: 0 kB\nMemAvailable: 0 kB\n", 0, 0, 0},                        // no division by zero
    };
    for (const Case& c : cases) {
        const auto status = parseMemInfo(c.text);
        ASSERT_TRUE(status.has_value()) << c.text;
        EXPECT_EQ(status->totalBytes, c.total) << c.text;
        EXPECT_EQ(status->availableBytes, c.available) << c.text;
        EXPECT_EQ(status->loadPercent, c.load) << c.text;
    }
}

TEST(ProcTextTest, MemInfoWithoutBothFiguresIsNoStatus) {
    EXPECT_FALSE(parseMemInfo("MemTotal: 100 kB\nMemFree: 50 kB\n").has_value());
    EXPECT_FALSE(parseMemInfo("MemAvailable: 100 kB\n").has_value());
    // The label must match as a whole: MemTotalX begins like MemTotal but does not supply the
    // total.
    EXPECT_FALSE(parseMemInfo("MemTotalX: 100 kB\nMemAvailable: 1 kB\n").has_value());
    EXPECT_FALSE(parseMemInfo("").has_value());
}

TEST(ProcTextTest, MapsLinesGiveRangeDeviceInodeAndPath) {
    // Addresses and device numbers are hexadecimal, the inode is decimal: fe becomes 254, while
    // 247476 is taken as it stands.
    const auto file = parseMapsLine("7f1c2a000000-7f1c2a021000 r-xp 00004000 fe:00 247476     /usr/bin/grep");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->start, 0x7f1c2a000000u);
    EXPECT_EQ(file->end, 0x7f1c2a021000u);
    EXPECT_EQ(file->deviceMajor, 0xfeu);
    EXPECT_EQ(file->deviceMinor, 0u);
    EXPECT_EQ(file->inode, 247476u);
    EXPECT_EQ(file->path, "/usr/bin/grep");

    // Inode 0 with nothing after it is a valid line for memory without a file; the path is then
    // empty, not an error.
    const auto anonymous = parseMapsLine("55d0c0a00000-55d0c0a21000 rw-p 00000000 00:00 0 ");
    ASSERT_TRUE(anonymous.has_value());
    EXPECT_EQ(anonymous->inode, 0u);
    EXPECT_EQ(anonymous->path, "");

    // The path is the rest of the line, so its own spaces and the kernel's "(deleted)" mark stay
    // in it. The major number 103 is hexadecimal too, which makes 259.
    const auto deleted = parseMapsLine("1000-2000 rw-s 00000000 103:0a 12 /tmp/a b (deleted)");
    ASSERT_TRUE(deleted.has_value());
    EXPECT_EQ(deleted->deviceMajor, 0x103u);
    EXPECT_EQ(deleted->deviceMinor, 0xau);
    EXPECT_EQ(deleted->path, "/tmp/a b (deleted)");

    // Addresses this high need all 64 bits, unsigned; a signed 64-bit number could not hold them.
    const auto special = parseMapsLine("ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0  [vsyscall]");
    ASSERT_TRUE(special.has_value());
    EXPECT_EQ(special->start, 0xffffffffff600000u);
    EXPECT_EQ(special->path, "[vsyscall]");
}

TEST(ProcTextTest, MalformedMapsLinesAreRejected) {
    // In turn: no text, no fields, a range without its end, a device without a colon, and a line
    // that stops before the inode.
    for (const char* line :
         {"", "garbage", "1000 r-xp 0 00:00 0", "1000-2000 r-xp 0 0000 0", "1000-2000 r-xp 0 00:00"}) {
        EXPECT_FALSE(parseMapsLine(line).has_value()) << line;
    }
}

// Whole file systems that hold files, each once: no pseudo or in-memory
// file systems, no bind mount of a folder, no snap's image.
TEST(ProcTextTest, TheScannableMountsAreWholeStoredFileSystemsEachOnce) {
    const auto mounts = parseMountInfo("22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                       "23 22 0:21 / /proc rw - proc proc rw\n"
                                       "24 22 0:5 / /dev rw - devtmpfs udev rw\n"
                                       "25 22 0:26 / /run rw - tmpfs tmpfs rw\n"
                                       "30 22 8:2 / /home rw shared:2 master:1 - ext4 /dev/sda2 rw\n"
                                       "31 22 8:2 / /srv/home-again rw - ext4 /dev/sda2 rw\n"
                                       "32 22 8:1 /var/www /srv/www rw - ext4 /dev/sda1 rw\n"
                                       "40 22 7:3 / /snap/core/1 ro - squashfs /dev/loop3 ro\n"
                                       "50 22 8:17 / /media/usb\\040stick rw - vfat /dev/sdb1 rw\n"
                                       "60 22 0:50 / /mnt/share rw - nfs4 server:/export rw\n");
    // Parsing keeps all ten lines; leaving some out is the work of scannableMounts alone.
    ASSERT_EQ(mounts.size(), 10u);
    EXPECT_EQ(mounts[4].fileSystemType, "ext4");
    EXPECT_EQ(mounts[4].source, "/dev/sda2") << "the optional fields before \"-\" are skipped";
    std::vector<std::string> points;
    for (const MountEntry& mount : scannableMounts(mounts)) {
        points.push_back(mount.mountPoint);
    }
    // Device 8:2 appears once, under /home, the earlier of its two mount points. The mount of
    // /var/www is dropped because it shows a folder of 8:1, not its root. The escape \040 has
    // become a space, and the network share stays in.
    EXPECT_EQ(points, (std::vector<std::string>{"/", "/home", "/media/usb stick", "/mnt/share"}));
}

} // namespace
