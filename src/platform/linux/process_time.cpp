/*
 * Reports the processor time all threads of the process have used, or zero when the clock fails.
 */
#include "platform/process_time.h"

#include <ctime>

std::chrono::nanoseconds processProcessorTime() {
    timespec now{};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0) {
        return std::chrono::nanoseconds{0};
    }
    return std::chrono::seconds{now.tv_sec} + std::chrono::nanoseconds{now.tv_nsec};
}
