/*
 * Adds up the kernel and user time this process has used, or gives zero when the system does not
 * tell.
 */
#include "platform/process_time.h"

#include <cstdint>
#include <windows.h>

namespace {

// FILETIME counts 100-nanosecond units.
std::chrono::nanoseconds fromFileTime(const FILETIME& time) {
    // The high half counts 2^32 units: high 1 with low 0 is 4294967296 units, about 429.5 seconds.
    const std::uint64_t units = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return std::chrono::nanoseconds{static_cast<std::int64_t>(units) * 100};
}

} // namespace

std::chrono::nanoseconds processProcessorTime() {
    FILETIME created{};
    FILETIME ended{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) {
        return std::chrono::nanoseconds{0};
    }
    return fromFileTime(kernel) + fromFileTime(user);
}
