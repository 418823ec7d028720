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

// Largest first by the figure `kind`; equal sizes by path, so the list is
// the same however the walk was spread over threads.
inline bool largerFile(const LargeFileEntry& a, const LargeFileEntry& b, SizeKind kind = SizeKind::Apparent) {
    const std::uint64_t sizeA = sizeOf(a, kind);
    const std::uint64_t sizeB = sizeOf(b, kind);
    return sizeA != sizeB ? sizeA > sizeB : a.path < b.path;
}

// The largest files offered so far by one of their figures, at most
// largeFileLimit of them, kept as a heap with the least of them on top, so a
// file too small to enter costs one comparison and no path. Plain data, for
// one thread at a time.
class LargestFiles {
  public:
    explicit LargestFiles(SizeKind kind = SizeKind::Apparent) : kind(kind) {}

    // Keeps the file if it is large and among the largest so far by the
    // figure this list goes by. `pathOf()` gives its path, and is called only
    // when the size alone may earn it a place.
    template <typename PathOf>
    void offer(std::uint64_t size, std::uint64_t allocated, CategoryId category, const PathOf& pathOf) {
        const std::uint64_t figure = kind == SizeKind::OnDisk ? allocated : size;
        if (figure <= largeFileThreshold ||
            (heap.size() == largeFileLimit && figure < sizeOf(heap.front(), kind))) {
            return;
        }
        keep({pathOf(), size, category, allocated});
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
        std::sort_heap(heap.begin(), heap.end(), larger());
        return std::move(heap);
    }

  private:
    struct Larger {
        SizeKind kind;
        bool operator()(const LargeFileEntry& a, const LargeFileEntry& b) const {
            return largerFile(a, b, kind);
        }
    };
    Larger larger() const { return {kind}; }

    void keep(LargeFileEntry entry) {
        if (heap.size() == largeFileLimit) {
            if (!larger()(entry, heap.front())) {
                return;
            }
            std::pop_heap(heap.begin(), heap.end(), larger());
            heap.pop_back();
        }
        heap.push_back(std::move(entry));
        std::push_heap(heap.begin(), heap.end(), larger());
    }

    SizeKind kind;
    std::vector<LargeFileEntry> heap;
};
