// How long stopScan takes to return while a scan walks: the scan of PATH is
// timed once from start to end, then started again and stopped after 1/(K+1),
// 2/(K+1), ... K/(K+1) of that time, each stop timed from the call to its
// return (the walk ending, what was gathered settled and published, the
// worker joined). The tree let go of by each reset is freed before the next
// scan starts, so that freeing it does not compete with the walk.
//
// usage: quarvel-stop-time [--threads N] PATH [K]   (K stops, default 9)
// prints: "full scan S s; stopScan median M ms, longest L ms over K stops
//          (in order: T1 T2 ... TK ms)"

#include "scan/scan_state.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto pollInterval = std::chrono::milliseconds(1);

// A fresh start: the earlier results reset and freed, then the scan started.
void startAfresh(ScanState& state, const std::string& path, unsigned threads) {
    state.resetResults();
    state.waitForReleases();
    state.startScan(path, threads);
}

// A whole number from 1 up, or 0 when `text` is not one.
unsigned countFrom(const std::string& text) {
    unsigned count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    return error == std::errc() && end == text.data() + text.size() ? count : 0;
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    unsigned threads = 0; // the scan's default
    std::vector<std::string> rest;
    static constexpr char usage[] = "usage: quarvel-stop-time [--threads N] PATH [K]\n";
    bool unknownOption = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (argument == "--threads" && i + 1 < argc) {
            threads = countFrom(argv[++i]);
            if (threads == 0) {
                rest.clear();
                break;
            }
        } else if (argument.starts_with("-")) {
            unknownOption = true;
        } else {
            rest.push_back(argument);
        }
    }
    const unsigned stops = rest.size() == 2 ? countFrom(rest[1]) : 9;
    if (unknownOption || rest.empty() || rest.size() > 2 || stops == 0) {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string path = rest[0];

    ScanState state;
    const auto fullStart = Clock::now();
    startAfresh(state, path, threads);
    while (state.scanning) {
        std::this_thread::sleep_for(pollInterval);
    }
    const double fullMs = millisecondsSince(fullStart);

    std::vector<double> stopMs;
    for (unsigned k = 1; k <= stops; ++k) {
        startAfresh(state, path, threads);
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(fullMs * k / (stops + 1)));
        const auto stopStart = Clock::now();
        state.stopScan();
        stopMs.push_back(millisecondsSince(stopStart));
    }
    std::string inOrder;
    for (const double ms : stopMs) {
        char figure[32];
        std::snprintf(figure, sizeof figure, inOrder.empty() ? "%.1f" : " %.1f", ms);
        inOrder += figure;
    }
    std::sort(stopMs.begin(), stopMs.end());
    const double median = stopMs[stopMs.size() / 2];
    const double longest = stopMs.back();
    std::printf(
        "full scan %.2f s; stopScan median %.1f ms, longest %.1f ms over %u stops (in order: %s ms)\n",
        fullMs / 1000, median, longest, stops, inOrder.c_str());
    return 0;
}
