/*
 * Asks Windows for the machine's memory figures, lists the running processes, trims one process's
 * working set and tells whether this process runs elevated. Each call asks the system anew and
 * keeps nothing between calls. A query that fails gives an error number, nullopt or false.
 */
#include "platform/memory.h"

#include "platform/windows/unique_handle.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <malloc.h>
#include <psapi.h>

MemoryStatusQuery queryMemoryStatus() {
    MEMORYSTATUSEX memory{};
    // GlobalMemoryStatusEx fails unless the structure's size is filled in first.
    memory.dwLength = sizeof(memory);
    if (GlobalMemoryStatusEx(&memory) == 0) {
        return {.status = std::nullopt, .errorNumber = GetLastError()};
    }
    return {.status = MemoryStatus{memory.ullTotalPhys, memory.ullAvailPhys, memory.dwMemoryLoad},
            .errorNumber = 0};
}

std::optional<std::vector<ProcessId>> listProcessIds() {
    DWORD ids[1024];
    DWORD bytes = 0;
    if (K32EnumProcesses(ids, sizeof(ids), &bytes) == 0) {
        return std::nullopt;
    }
    // The system reports bytes, not a count: 800 bytes are 200 ids of 4 bytes.
    return std::vector<ProcessId>(ids, ids + bytes / sizeof(DWORD));
}

bool trimProcessWorkingSet(ProcessId process) {
    HANDLE handle = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_SET_QUOTA, FALSE, process);
    if (handle == nullptr) {
        return false;
    }
    const bool trimmed = K32EmptyWorkingSet(handle) != 0;
    CloseHandle(handle);
    return trimmed;
}

bool runsPrivileged() {
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) == 0) {
        return false;
    }
    // Wrapped only after success, since UniqueHandle would take null for a handle to close.
    const UniqueHandle owned(token);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return GetTokenInformation(owned.get(), TokenElevation, &elevation, sizeof(elevation), &size) != 0 &&
           elevation.TokenIsElevated != 0;
}

void giveBackFreedMemory() {
    _heapmin();
}
