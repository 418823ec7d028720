#pragma once

#include "scan/scan_records.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Files above this size are large files; the list keeps the largest of them.
inline constexpr std::uint64_t largeFileThreshold = 52428800;
inline constexpr std::size_t largeFileLimit = 100;

// Largest first; equal sizes by path, so the list is the same however the
// walk was spread over threads.
inline bool largerFile(const LargeFileEntry& a, const LargeFileEntry& b) {
    return a.size != b.size ? a.size > b.size : a.path < b.path;
}

// The largest files offered so far, at most largeFileLimit of them, kept as
// a heap with the least of them on top, so a file too small to enter costs
// one comparison and no path. Plain data, for one thread at a time.
class LargestFiles {
  public:
    // Keeps the file if it is large and among the largest so far. `pathOf()`
    // gives its path, and is called only when the size alone may earn it a place.
    template <typename PathOf> void offer(std::uint64_t size, CategoryId category, const PathOf& pathOf) {
        if (size <= largeFileThreshold || (heap.size() == largeFileLimit && size < heap.front().size)) {
            return;
        }
        keep({pathOf(), size, category});
    }

    // Offers every file of `other`, which is left empty.
    void takeFrom(LargestFiles& other) {
        for (LargeFileEntry& entry : other.heap) {
            keep(std::move(entry));
        }
        other.heap.clear();
    }

    // The list as published: largest first.
    std::vector<LargeFileEntry> sorted() && {
        std::sort_heap(heap.begin(), heap.end(), largerFile);
        return std::move(heap);
    }

  private:
    void keep(LargeFileEntry entry) {
        if (heap.size() == largeFileLimit) {
            if (!largerFile(entry, heap.front())) {
                return;
            }
            std::pop_heap(heap.begin(), heap.end(), largerFile);
            heap.pop_back();
        }
        heap.push_back(std::move(entry));
        std::push_heap(heap.begin(), heap.end(), largerFile);
    }

    std::vector<LargeFileEntry> heap;
};
