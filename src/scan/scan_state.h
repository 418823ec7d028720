#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

enum class CategoryId : std::int32_t { Application = 0, Media = 1, Document = 2, Junk = 3, Other = 4 };
inline constexpr int categoryCount = 5;

struct Rgba {
    float r, g, b, a;
};

// The row label of a category; a value outside 0..4 is labelled as Other.
const char* categoryLabel(CategoryId category);
// The one colour every view draws a category in; a value outside 0..4 takes Other's.
Rgba categoryColor(CategoryId category);

struct CategoryStats {
    std::string label;
    std::uint64_t totalSize = 0;
    std::uint64_t fileCount = 0;
};

struct LargeFileEntry {
    std::string path;
    std::uint64_t size = 0;
    CategoryId category = CategoryId::Other;
};

// One folder of a scanned tree. Parents own their children; `parent` owns
// nothing, so the whole tree goes when the last reference to its root goes.
// Once published a node never changes again, except for the four map fields,
// which only the folder map writes, on the UI thread.
struct FolderNode {
    std::string name;
    std::string path;
    std::uint64_t totalSize = 0;
    std::uint64_t fileCount = 0;
    std::array<std::uint64_t, categoryCount> categorySize{};
    std::vector<std::shared_ptr<FolderNode>> children; // in the order the walk met them
    FolderNode* parent = nullptr;
    float mapX = 0, mapY = 0, mapWidth = 0, mapHeight = 0;
};

// The status text at the end of a scan, and when it could not start.
inline constexpr std::string_view scanCompleteText = "Scan complete!";
inline constexpr std::string_view scanStoppedText = "Scan stopped.";
inline constexpr std::string_view scanOutOfMemoryText = "Scan stopped: out of memory.";
inline constexpr std::string_view scanThreadFailedText = "Scan failed: the scan thread could not be started.";

// A scan's control and its published results. The worker fills private
// copies while it walks and publishes them once, at the end, under
// `resultsMutex`; during a walk only the two counters and `statusText` move.
// The two mutexes are never held together.
struct ScanState {
    std::atomic<bool> scanning{false};
    std::atomic<bool> stopRequested{false}; // true only while stopScan runs
    std::atomic<std::uint64_t> filesScanned{0};
    std::atomic<std::uint64_t> bytesScanned{0};

    // Guarded by resultsMutex. Always exactly the five rows, keys 0 to 4.
    std::map<CategoryId, CategoryStats> categories;
    std::vector<LargeFileEntry> largeFiles; // largest first, at most 100
    std::shared_ptr<FolderNode> root;

    std::mutex statusMutex;
    std::mutex resultsMutex;
    std::string statusText; // guarded by statusMutex

    std::thread worker;

    ScanState();
    ~ScanState();
    ScanState(const ScanState&) = delete;
    ScanState& operator=(const ScanState&) = delete;

    // UI thread only. Ignored while a scan runs; otherwise resets the results
    // and starts the worker on `rootPath`. When no thread can be started,
    // `scanning` stays false and the status text says so.
    void startScan(const std::string& rootPath);
    // UI thread only. Returns once no worker runs any more.
    void stopScan();
    // UI thread only. Stops and joins any worker, then empties the results.
    void resetResults();
};
