#include "platform/memory.h"

#include "platform/linux/proc_text.h"
#include "platform/linux/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <dirent.h>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// The address ranges of a process, from its /proc/PID/maps.
std::vector<iovec> mappedRanges(ProcessId process) {
    std::vector<iovec> ranges;
    std::ifstream maps("/proc/" + std::to_string(process) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // The vsyscall page lies outside user space, and one such address
        // makes the kernel reject a whole request.
        const auto range = parseMapsLine(line);
        if (range && range->path != "[vsyscall]") {
            ranges.push_back({reinterpret_cast<void*>(range->start), range->end - range->start});
        }
    }
    return ranges;
}

// The kernel stops a request at the first range it refuses (a locked or
// special mapping, or one unmapped meanwhile) and reports the bytes of the
// whole ranges it advised before it; the refused range is stepped over and
// the rest asked again.
bool pageOut(int processFd, const std::vector<iovec>& ranges) {
    bool advised = false;
    std::size_t next = 0;
    while (next < ranges.size()) {
        const std::size_t count = std::min<std::size_t>(ranges.size() - next, IOV_MAX);
        const long done = syscall(SYS_process_madvise, processFd, &ranges[next], count, MADV_PAGEOUT, 0u);
        if (done < 0 && errno != EINVAL && errno != ENOMEM) {
            return advised; // gone, not permitted or not supported: nothing else would pass
        }
        std::size_t bytes = done < 0 ? 0 : static_cast<std::size_t>(done);
        std::size_t taken = 0;
        while (taken < count && bytes >= ranges[next + taken].iov_len) {
            bytes -= ranges[next + taken].iov_len;
            ++taken;
        }
        advised = advised || taken > 0;
        next += taken < count ? taken + 1 : taken;
    }
    return advised;
}

} // namespace

MemoryStatusQuery queryMemoryStatus() {
    std::ifstream file("/proc/meminfo");
    if (!file) {
        return {.status = std::nullopt, .errorNumber = static_cast<unsigned long>(errno)};
    }
    std::stringstream text;
    text << file.rdbuf();
    if (auto status = parseMemInfo(text.str())) {
        return {.status = status, .errorNumber = 0};
    }
    return {.status = std::nullopt, .errorNumber = ENODATA}; // a kernel too old to report MemAvailable
}

std::optional<std::vector<ProcessId>> listProcessIds() {
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
    if (!proc) {
        return std::nullopt;
    }
    std::vector<ProcessId> ids;
    while (const dirent* entry = readdir(proc.get())) {
        const std::string_view name = entry->d_name;
        ProcessId id = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
        if (error == std::errc() && end == name.data() + name.size()) {
            ids.push_back(id);
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool trimProcessWorkingSet(ProcessId process) {
    const UniqueFd processFd(static_cast<int>(syscall(SYS_pidfd_open, process, 0u)));
    if (!processFd) {
        return false;
    }
    return pageOut(processFd.get(), mappedRanges(process));
}

// CAP_SYS_NICE alone would do, but root is what a user knowingly runs as.
bool runsPrivileged() {
    return geteuid() == 0;
}

void giveBackFreedMemory() {
    malloc_trim(0);
}
