// The choice of a walk's threads, as a pure function of what each stretch of
// the walk measured: a table of single steps, and whole walks against model
// disks whose pace follows the number of threads.
#include "scan/thread_growth.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Step {
    std::string what;
    ThreadGrowth now;
    WalkPace pace;
    ThreadGrowth expected;
};

// The defaults describe a walk that has measured nothing yet: against a pace before of 0, a first
// positive pace counts as a gain, so growth(2, 8) goes on to 4 threads unless the cores are busy.
// The values must keep the order of ThreadGrowth's fields.
ThreadGrowth growth(unsigned threads, unsigned most, double paceBefore = 0, unsigned withoutGain = 0,
                    bool settled = false) {
    return ThreadGrowth{threads, most, paceBefore, withoutGain, settled};
}

TEST(ThreadGrowthTest, EachStepFollowsThePaceAndTheProcessorShare) {
    // The pace before is that of the last stretch that led to growth, not of the last one
    // measured: from 1000, a stretch at 1099 leaves it at 1000, and the next must still reach 1100
    // to pay. Two such stretches in a row settle the choice, but a busy one between them sets the
    // count back to 0.
    const std::vector<Step> steps = {
        {"the first stretch with cores to spare doubles", growth(2, 8), {2, 1000, 0.4}, growth(4, 8, 1000)},
        {"one thread grows to two", growth(1, 8), {1, 500, 0.3}, growth(2, 8, 500)},
        {"a growth that paid grows again", growth(4, 8, 1000), {4, 1500, 0.5}, growth(8, 8, 1500)},
        {"a gain of exactly a tenth pays", growth(2, 8, 1000), {2, 1100, 0.5}, growth(4, 8, 1100)},
        {"doubling stops at the most", growth(3, 5, 100), {3, 400, 0.5}, growth(5, 5, 400)},
        {"a gain under a tenth is one stretch without gain",
         growth(4, 8, 1000),
         {4, 1099, 0.5},
         growth(4, 8, 1000, 1)},
        {"a second stretch without gain settles",
         growth(4, 8, 1000, 1),
         {4, 900, 0.5},
         growth(4, 8, 1000, 2, true)},
        {"a stretch where nothing moved is one without gain",
         growth(4, 8, 1000),
         {4, 0, 0.1},
         growth(4, 8, 1000, 1)},
        {"a gain after one stretch without it grows",
         growth(4, 8, 1000, 1),
         {4, 2000, 0.5},
         growth(8, 8, 2000)},
        {"busy cores hold the threads", growth(2, 8), {2, 5000, 0.99}, growth(2, 8)},
        {"busy cores hold the threads and forget a stretch without gain",
         growth(4, 8, 1000, 1),
         {4, 100, 1.0},
         growth(4, 8, 1000, 0)},
        {"just under busy is not busy", growth(2, 8), {2, 5000, 0.94}, growth(4, 8, 5000)},
        {"settled stays settled whatever the pace",
         growth(4, 8, 1000, 2, true),
         {4, 9000, 0.1},
         growth(4, 8, 1000, 2, true)},
        {"at the most nothing changes", growth(8, 8, 1000), {8, 9000, 0.1}, growth(8, 8, 1000)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const ThreadGrowth next = nextThreadGrowth(step.now, step.pace);
        EXPECT_EQ(next.threads, step.expected.threads);
        EXPECT_EQ(next.most, step.expected.most);
        EXPECT_DOUBLE_EQ(next.paceBefore, step.expected.paceBefore);
        EXPECT_EQ(next.stretchesWithoutGain, step.expected.stretchesWithoutGain);
        EXPECT_EQ(next.settled, step.expected.settled);
    }
}

// A model machine: the pace the walk would measure on `threads` threads.
struct Machine {
    std::string what;
    std::function<WalkPace(unsigned threads)> measure;
    unsigned start;
    unsigned most;
    unsigned expectedThreads; // where the choice ends
};

// Many stretches of a walk on each machine: where the number of threads ends up.
TEST(ThreadGrowthTest, AWalkGrowsWhileTheDiskGivesMoreAndNotOnBusyCores) {
    // The pace rises by 10000 a thread up to saturatesAt and is flat from there. The processor
    // share is 0.1 a thread, 0.8 at eight, so the cores never count as busy in these rows; at ten
    // threads it would be 1.0 and hold the growth.
    const auto disk = [](unsigned saturatesAt) {
        // Captured by value because the returned function outlives this call's parameter.
        return [saturatesAt](unsigned threads) {
            return WalkPace{threads, 10000.0 * std::min(threads, saturatesAt), 0.1 * threads};
        };
    };
    // With disk(4) from 2 threads, paces of 20000 and 40000 lead to 4 and then 8 threads. At 8 the
    // pace is still 40000, so two stretches without gain settle it there, and the step past 4 is
    // not taken back.
    const std::vector<Machine> machines = {
        {"a disk that serves eight at once", disk(8), 2, 8, 8},
        {"a disk that serves four at once goes one step past and settles", disk(4), 2, 16, 8},
        {"a disk that serves one at a time settles one step past it", disk(1), 1, 8, 2},
        {"a disk that spins and starts at one", disk(16), 1, 8, 8},
        {"a warm cache keeps the cores busy",
         [](unsigned threads) {
             return WalkPace{threads, 500000, 1.0};
         },
         2, 8, 2},
        {"a processor shared with other work, a pace that does not grow",
         [](unsigned threads) {
             // The first stretch is compared with 0 and so grows 2 to 4; the same pace at 4 is no
             // gain.
             return WalkPace{threads, 200000, 0.5};
         },
         2, 8, 4},
    };
    for (const Machine& machine : machines) {
        SCOPED_TRACE(machine.what);
        ThreadGrowth now = growth(machine.start, machine.most);
        // Each result is the next input. No machine here needs more than four stretches to come to
        // rest, so the others show that the number stays put.
        for (int stretch = 0; stretch < 50; ++stretch) {
            const ThreadGrowth next = nextThreadGrowth(now, machine.measure(now.threads));
            EXPECT_GE(next.threads, now.threads) << "threads never fall";
            EXPECT_LE(next.threads, machine.most);
            now = next;
        }
        EXPECT_EQ(now.threads, machine.expectedThreads);
    }
}

TEST(ThreadGrowthTest, PlansStartAtTheCoresOrAtOneAndGrowToAFewThreadsPerCore) {
    struct Case {
        unsigned cores;
        bool rotational;
        unsigned start;
        unsigned most;
    };
    // The most is four threads a core but at least 8: one core gives 4, raised to 8, and 16 cores
    // give 64. A rotational disk changes only the start, to one thread. Zero cores count as one.
    const std::vector<Case> cases = {
        {2, false, 2, 8},  {2, true, 1, 8},   {1, false, 1, 8},    {0, false, 1, 8},
        {4, false, 4, 16}, {16, true, 1, 64}, {32, false, 32, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cores << " cores, rotational " << c.rotational);
        const ThreadPlan plan = growingThreads(c.cores, c.rotational);
        EXPECT_EQ(plan.start, c.start);
        EXPECT_EQ(plan.most, c.most);
        EXPECT_EQ(plan.cores, std::max(c.cores, 1u));
        EXPECT_FALSE(plan.fixed());
    }
    // A start equal to the most leaves no room to grow; a request for 0 is raised to one thread.
    for (const unsigned threads : {0u, 1u, 7u}) {
        const ThreadPlan plan = fixedThreads(threads);
        EXPECT_EQ(plan.start, std::max(threads, 1u));
        EXPECT_EQ(plan.most, plan.start);
        EXPECT_TRUE(plan.fixed());
    }
}

} // namespace
