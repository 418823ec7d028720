// The process's processor time, as a walk measures its pace with it: it
// counts the work of every thread, not only the caller's.
#include "platform/process_time.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(ProcessTimeTest, AnotherThreadsWorkCountsForTheWholeProcess) {
    const auto start = processProcessorTime();
    // Bounded by the clock on the wall, so that a reading that never moves
    // fails the test rather than hangs it.
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    std::thread busy([&] {
        volatile unsigned spin = 0;
        while (processProcessorTime() - start < 50ms && std::chrono::steady_clock::now() < giveUp) {
            for (int i = 0; i < 10000; ++i) {
                spin = spin + 1;
            }
        }
    });
    busy.join();
    // Read on this thread, which only waited meanwhile.
    EXPECT_GE(processProcessorTime() - start, 50ms);
    EXPECT_GE(processProcessorTime(), start);
}

} // namespace
