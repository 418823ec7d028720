// quarvel-scan: the scan engine without a window, for servers, scripts and
// benchmarks. It drives the same ScanState as the interface.

#include "cli/scan_command.h"
#include "common/utf8.h"
#include "common/version.h"
#include "platform/directory_walk.h"
#include "platform/terminal.h"
#include "platform/volume.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// Set by the SIGINT handler and read by the waiting loop. The kernel may run
// the handler on any thread of the process, the scan's workers included, so
// the flag must be an atomic shared between threads, and a lock-free one,
// the only kind a signal handler may touch. A handler reaches nothing but
// such a static.
std::atomic<bool> interruptRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void onInterrupt(int) {
    interruptRequested.store(true);
}

// Short enough that the end of a scan is seen almost at once.
constexpr auto pollInterval = std::chrono::milliseconds(5);
constexpr int pollsPerProgressLine = 20;

// The folder can be listed: it exists, is a folder and may be read.
bool checkReadableFolder(const std::string& path) {
    if (const auto error = folderListingError(path)) {
        writeStandardError("quarvel-scan: cannot scan '" + printable(path) + "': " + *error + "\n");
        return false;
    }
    return true;
}

// Writes `text` to standard output and flushes it; a write that fails (a full
// disk, a closed descriptor) is reported in one line and returns false, so
// that a result that never arrived is not taken for one that did.
bool writeOutput(std::string_view text) {
    errno = 0;
    if (writeStandardOutput(text)) {
        return true;
    }
    writeStandardError(std::string("quarvel-scan: cannot write to standard output: ") +
                       (errno != 0 ? std::strerror(errno) : "write failed") + "\n");
    return false;
}

std::uint64_t usedSpaceOf(const std::string& path) {
    const auto space = queryVolumeSpace(path);
    return !space || space->available > space->capacity ? 0 : space->capacity - space->available;
}

void showProgress(ScanState& state, std::uint64_t usedBytes) {
    const ScanProgress progress = state.progress();
    const std::string line = progressLine(progress.filesScanned, progress.bytesScanned, usedBytes,
                                          progress.statusText, standardErrorColumns());
    writeStandardError("\r" + line + "\x1b[K");
}

void clearProgress() {
    writeStandardError("\r\x1b[K");
}

// Waits for the scan to end; Ctrl-C stops it through stopScan.
void waitForScan(ScanState& state, bool showingProgress, std::uint64_t usedBytes) {
    for (int poll = 0; state.scanning && !interruptRequested.load(); ++poll) {
        if (showingProgress && poll % pollsPerProgressLine == 0) {
            showProgress(state, usedBytes);
        }
        std::this_thread::sleep_for(pollInterval);
    }
    state.stopScan();
    if (showingProgress) {
        clearProgress();
    }
}

} // namespace

int main(int argc, char** argv) {
    const ScanCommandOptions options =
        parseScanCommandArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!options.error.empty()) {
        writeStandardError("quarvel-scan: " + options.error + "\n" + std::string(scanCommandUsage));
        return 2;
    }
    if (options.help) {
        return writeOutput(scanCommandUsage) ? 0 : 1;
    }
    if (options.version) {
        return writeOutput(std::string("quarvel-scan ") + quarvelVersion + "\n") ? 0 : 1;
    }
    const std::string rootPath = options.path.empty() ? systemDrivePath() : options.path;
    if (!checkReadableFolder(rootPath)) {
        return 1;
    }

    std::signal(SIGINT, onInterrupt);
    const bool showingProgress = standardErrorIsTerminal();
    ScanState state;
    // A report names folders, never files: their records would only cost memory.
    // A report is written once, at the end: no copies of a tree nobody sees.
    state.startScan(rootPath, options.threads, FileRecords::Dropped, std::chrono::milliseconds{0});
    waitForScan(state, showingProgress, showingProgress ? usedSpaceOf(rootPath) : 0);

    const ScanSnapshot snapshot = takeSnapshot(state, rootPath);
    if (!snapshot.root) {
        writeStandardError("quarvel-scan: " + snapshot.status + "\n");
        return 1;
    }
    const std::string output = options.json ? scanReportJson(snapshot, options.depth)
                                            : scanReportText(snapshot, options.depth, options.sizes);
    if (!writeOutput(output)) {
        return 1;
    }
    return interruptRequested.load() ? 130 : 0;
}
