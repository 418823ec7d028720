#pragma once

#include "scan/thread_growth.h"

#include <chrono>
#include <stop_token>
#include <string>

class ScanState;
enum class FileRecords : bool;

// The body of ScanState's worker thread: walks `rootPath` on the threads
// `plan` chooses, builds the tree and the totals (and each folder's file records,
// when `files` says to keep them), publishes them into `state` and
// ends the scan; meanwhile, unless `liveEvery` is zero, publishes copies of
// what it has gathered so far at most that often. Nothing escapes it: a walk that fails part way publishes
// what it gathered and says so in the status text; `scanning` is cleared
// whatever happened, and only then is the end announced.
void runScan(std::stop_token stop, ScanState& state, const std::string& rootPath, const ThreadPlan& plan,
             FileRecords files, std::chrono::milliseconds liveEvery) noexcept;
