/*
 * Exercises the memory functions against the running kernel: the machine's figures, the process
 * list, paging out another process and the privilege check. Paging out is proved from outside, by
 * comparing the resident file-backed memory that /proc reports for a child before and after the
 * trim. Where the file system, the kernel or the user rules a check out, the test skips instead of
 * failing.
 */
#include "fixture_tree.h"
#include "platform/memory.h"
#include "process_fixtures.h"
#include "unprivileged.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

TEST(MemoryTest, TheMachineReportsPlausibleFigures) {
    const MemoryStatusQuery query = queryMemoryStatus();
    ASSERT_TRUE(query.status.has_value()) << "error " << query.errorNumber;
    EXPECT_GT(query.status->totalBytes, 0u);
    EXPECT_LE(query.status->availableBytes, query.status->totalBytes);
    EXPECT_LE(query.status->loadPercent, 100u);
}

TEST(MemoryTest, ProcessesAreListedInAscendingOrderIncludingThisOne) {
    const auto ids = listProcessIds();
    ASSERT_TRUE(ids.has_value());
    EXPECT_TRUE(std::is_sorted(ids->begin(), ids->end()));
    EXPECT_NE(std::find(ids->begin(), ids->end(), static_cast<ProcessId>(getpid())), ids->end());
}

// Resident file-backed memory of a process, in kB.
long residentFileKb(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string key;
    // Reads word by word, so values and units pass through key as well until the wanted label
    // turns up. A missing file or label ends the loop and gives -1.
    while (status >> key) {
        if (key == "RssFile:") {
            long kb = -1;
            status >> kb;
            return kb;
        }
    }
    return -1;
}

TEST(MemoryTest, TrimPagesOutAChildsFileBackedMemory) {
    FixtureTree scratch(FixtureStorage::Disk);
    struct statfs filesystem {};
    ASSERT_EQ(statfs(scratch.path().c_str(), &filesystem), 0);
    if (filesystem.f_type == TMPFS_MAGIC) {
        GTEST_SKIP() << "the scratch folder is on tmpfs, whose pages cannot be paged out without swap";
    }
    constexpr std::size_t bytes = 32 << 20;
    const std::string path = scratch.filledFile("mapped", bytes);
    {
        // Clean pages: dirty ones would wait for writeback.
        const int fd = open(path.c_str(), O_RDONLY);
        fsync(fd);
        close(fd);
    }
    const ChildHoldingFile child(path, ChildHoldingFile::Hold::Mapped);
    const long before = residentFileKb(child.pid());
    // The file is 32 MiB, or 32768 kB, so at least 30720 kB must be resident before the trim means
    // anything. Afterwards more than 24576 kB must be gone: from 33000 kB, the child has to end
    // below 8424 kB.
    ASSERT_GE(before, 30 * 1024) << "the child did not bring its mapping into memory";

    if (!trimProcessWorkingSet(static_cast<ProcessId>(child.pid()))) {
        GTEST_SKIP() << "the kernel refused process_madvise (needs Linux 5.10 and CAP_SYS_NICE)";
    }
    const long after = residentFileKb(child.pid());
    EXPECT_LT(after, before - 24 * 1024) << "before " << before << " kB, after " << after << " kB";
}

TEST(MemoryTest, TrimOfAMissingProcessReportsFailure) {
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    waitpid(child, nullptr, 0); // reaped: the identifier names no process now
    EXPECT_FALSE(trimProcessWorkingSet(static_cast<ProcessId>(child)));
}

TEST(MemoryTest, OnlyRootIsPrivilegedToTrimEveryProcess) {
    EXPECT_EQ(runsPrivileged(), geteuid() == 0);
    // An empty optional means the body could not run as a plain user; an empty string means it ran
    // and found nothing wrong.
    const auto failures = runUnprivileged([] {
        Failures f;
        f.expect(!runsPrivileged(), "a plain user counts as privileged");
        return f.text;
    });
    if (!failures) {
        GTEST_SKIP() << "cannot run as an unprivileged user";
    }
    EXPECT_EQ(*failures, "");
}

} // namespace
