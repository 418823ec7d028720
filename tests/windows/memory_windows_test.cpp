/*
 * Checks the memory services on the running system, holding its figures to bounds alone and using
 * the test's own process as one sure to exist.
 */
#include "platform/memory.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <windows.h>

namespace {

TEST(MemoryWindowsTest, TheMachineReportsPlausibleFigures) {
    const MemoryStatusQuery query = queryMemoryStatus();
    // Stops on failure, since the checks below dereference `status`.
    ASSERT_TRUE(query.status.has_value()) << "error " << query.errorNumber;
    EXPECT_GT(query.status->totalBytes, 0u);
    EXPECT_LE(query.status->availableBytes, query.status->totalBytes);
    EXPECT_LE(query.status->loadPercent, 100u);
}

TEST(MemoryWindowsTest, ProcessesAreListedIncludingThisOne) {
    const auto ids = listProcessIds();
    ASSERT_TRUE(ids.has_value());
    EXPECT_NE(std::find(ids->begin(), ids->end(), static_cast<ProcessId>(GetCurrentProcessId())), ids->end());
}

TEST(MemoryWindowsTest, ThisProcessCanBeTrimmedAndAMissingOneCannot) {
    EXPECT_TRUE(trimProcessWorkingSet(static_cast<ProcessId>(GetCurrentProcessId())));
    // Process ids are multiples of four, so this one names no process.
    EXPECT_FALSE(trimProcessWorkingSet(0xFFFFFFF1u));
}

} // namespace
