/*
 * Tests the throttled refresh of the drive figures with a fake volume and with times passed in, so
 * no test has to sleep. refreshDriveStatus asks the volume when the status has not been filled yet
 * or two seconds have passed since the last success, and works out total, free, used and percent
 * from the answer. A failed query leaves both figures and time as they were.
 */
#include "app/drive_status.h"
#include "platform/volume.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::nanoseconds;
using Clock = std::chrono::steady_clock;

constexpr std::uintmax_t gib = 1ull << 30;

// A volume whose answers the test sets, counting how often it is asked.
struct FakeVolume {
    // Empty stands for a query that fails.
    std::optional<std::filesystem::space_info> answer = std::nullopt;
    int queries = 0;
    std::string lastPath = {};
    // The returned function captures this object by pointer, so a changed `answer` takes effect on
    // the next query. The volume must outlive the function.
    VolumeSpaceQuery query() {
        return [this](const std::string& path) {
            ++queries;
            lastPath = path;
            return answer;
        };
    }
};

// The free space is set 1 GiB above the available space, so that a figure computed from the wrong
// one shows up in the checks.
std::filesystem::space_info space(std::uintmax_t capacity, std::uintmax_t available) {
    return {capacity, available + gib, available};
}

TEST(DriveStatusTest, FirstCallQueriesAndComputesTheFigures) {
    FakeVolume volume{.answer = space(512 * gib, 100 * gib)};
    DriveStatus status;
    refreshDriveStatus(status, "/", Clock::now(), volume.query());
    EXPECT_EQ(volume.queries, 1);
    EXPECT_EQ(volume.lastPath, "/");
    EXPECT_TRUE(status.queried);
    EXPECT_FLOAT_EQ(status.totalGb, 512);
    EXPECT_FLOAT_EQ(status.freeGb, 100); // the space available to the user, not the volume's free space
    // 512 - 100 = 412, and 412 / 512 is 80.46875 %.
    EXPECT_FLOAT_EQ(status.usedGb, 412);
    EXPECT_FLOAT_EQ(status.usedPercent, 80.46875f);
}

TEST(DriveStatusTest, QueriesAgainExactlyTwoSecondsAfterTheLastSuccess) {
    FakeVolume volume{.answer = space(10 * gib, 5 * gib)};
    DriveStatus status;
    const Clock::time_point start = Clock::now();
    refreshDriveStatus(status, "/", start, volume.query());
    // One nanosecond short of two seconds: still no second query.
    refreshDriveStatus(status, "/", start + nanoseconds(1999999999), volume.query());
    EXPECT_EQ(volume.queries, 1);
    volume.answer = space(10 * gib, 4 * gib);
    refreshDriveStatus(status, "/", start + nanoseconds(2000000000), volume.query());
    EXPECT_EQ(volume.queries, 2);
    EXPECT_FLOAT_EQ(status.freeGb, 4);
    EXPECT_EQ(status.lastQuery, start + nanoseconds(2000000000));
}

TEST(DriveStatusTest, ZeroCapacityGivesZeroPercentWithoutDividing) {
    FakeVolume volume{.answer = space(0, 3 * gib)};
    DriveStatus status;
    refreshDriveStatus(status, "/", Clock::now(), volume.query());
    EXPECT_FLOAT_EQ(status.totalGb, 0);
    // Used is total minus available with no lower limit, hence 0 - 3.
    EXPECT_FLOAT_EQ(status.usedGb, -3);
    EXPECT_FLOAT_EQ(status.usedPercent, 0);
}

TEST(DriveStatusTest, FailedQueryKeepsTheFiguresAndRetriesOnTheNextCall) {
    FakeVolume volume{.answer = space(100 * gib, 25 * gib)};
    DriveStatus status;
    const Clock::time_point start = Clock::now();
    refreshDriveStatus(status, "/", start, volume.query());
    // From here on the queries fail. Three seconds after the success the throttle has run out, so
    // both later calls ask again.
    volume.answer.reset();
    const Clock::time_point later = start + std::chrono::seconds(3);
    refreshDriveStatus(status, "/", later, volume.query());
    refreshDriveStatus(status, "/", later + nanoseconds(1), volume.query());
    EXPECT_EQ(volume.queries, 3); // the failures did not restart the throttle
    EXPECT_FLOAT_EQ(status.totalGb, 100);
    EXPECT_FLOAT_EQ(status.usedPercent, 75);
    EXPECT_EQ(status.lastQuery, start);
}

TEST(DriveStatusTest, UnqueriedStatusQueriesEvenRightAfterItsInitialTime) {
    FakeVolume volume; // fails
    DriveStatus status;
    // The time alone would hold a query back for two seconds; `queried` being false overrides it.
    status.lastQuery = Clock::now();
    refreshDriveStatus(status, "/", status.lastQuery, volume.query());
    refreshDriveStatus(status, "/", status.lastQuery, volume.query());
    EXPECT_EQ(volume.queries, 2);
    EXPECT_FALSE(status.queried);
}

TEST(DriveStatusTest, RealQueryOfTheRootSucceeds) {
    const auto answer = queryVolumeSpace("/");
    ASSERT_TRUE(answer.has_value());
    EXPECT_GT(answer->capacity, 0u);
    EXPECT_FALSE(queryVolumeSpace("/no/such/folder/anywhere").has_value());
}

TEST(DriveStatusTest, FiguresLookAlikeWhenTheySameWithTwoDecimalsAndTheShareToATenth) {
    DriveStatus shown;
    shown.totalGb = 251.97f;
    shown.freeGb = 72.83f;
    shown.usedGb = 179.14f;
    shown.usedPercent = 71.1f;
    struct Case {
        const char* what;
        void (*change)(DriveStatus&);
        bool alike;
    };
    // Compared as displayed: 71.1 + 0.01 still reads 71.1 and looks alike, while 71.1 + 0.1 reads
    // 71.2. A hundredth of a GB already changes the second decimal.
    const Case cases[] = {
        {"nothing", [](DriveStatus&) {}, true},
        {"a few kilobytes freed", [](DriveStatus& s) { s.freeGb += 0.000004f; }, true},
        {"a hundredth of a GB freed", [](DriveStatus& s) { s.freeGb += 0.01f; }, false},
        {"a hundredth of a GB more used", [](DriveStatus& s) { s.usedGb += 0.01f; }, false},
        {"another size", [](DriveStatus& s) { s.totalGb = 500; }, false},
        {"a tenth of a percent more used", [](DriveStatus& s) { s.usedPercent += 0.1f; }, false},
        {"a hundredth of a percent more used", [](DriveStatus& s) { s.usedPercent += 0.01f; }, true},
    };
    for (const Case& c : cases) {
        DriveStatus now = shown;
        c.change(now);
        EXPECT_EQ(driveFiguresLookAlike(shown, now), c.alike) << c.what;
    }
}

} // namespace
