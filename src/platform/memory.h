#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// The machine's physical memory, as the system reports it.
struct MemoryStatus {
    std::uint64_t totalBytes = 0;
    std::uint64_t availableBytes = 0;
    std::uint32_t loadPercent = 0; // share of physical memory in use, 0..100
};

// The status, or the system's error number when it cannot be read.
struct MemoryStatusQuery {
    std::optional<MemoryStatus> status;
    unsigned long errorNumber = 0;
};

MemoryStatusQuery queryMemoryStatus();

using ProcessId = std::uint32_t;

// The identifiers of the running processes in the system's order (ascending
// on Linux), or nothing when they cannot be listed.
std::optional<std::vector<ProcessId>> listProcessIds();

// Asks the system to move the process's resident memory out of physical
// memory. False when the process cannot be opened or refuses every request
// (gone, no permission, no support); nothing is reported beyond that.
bool trimProcessWorkingSet(ProcessId process);

// Whether this program has the rights to trim every process on the machine:
// it runs as root on Linux, with an elevated token on Windows.
bool runsPrivileged();

// Hands back to the system what this program's allocator holds freed, which
// it would otherwise keep for reuse: once a large tree is freed, the
// program's resident memory falls with it.
void giveBackFreedMemory();
