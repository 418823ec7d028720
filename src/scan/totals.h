#pragma once

#include <cstdint>
#include <limits>

// Totals saturate at the largest value instead of wrapping: a sum that
// wrapped would show a folder smaller than what it holds (three sparse files
// of 2^63 - 1 bytes are enough). A total at the largest value means "at
// least that much".

inline constexpr std::uint64_t largestTotal = std::numeric_limits<std::uint64_t>::max();

constexpr std::uint64_t addSaturating(std::uint64_t total, std::uint64_t part) {
    return part > largestTotal - total ? largestTotal : total + part;
}

// Takes back a part added earlier. A saturated total no longer knows how far
// past the largest value it went, so it stays where it is.
constexpr std::uint64_t takeBackSaturating(std::uint64_t total, std::uint64_t part) {
    return total == largestTotal ? total : total - (part < total ? part : total);
}

// Adds one set of totals (a folder's, or a change to them) to another; both
// have totalSize, allocatedSize, fileCount and categorySize.
template <typename To, typename From> void addTotals(To& to, const From& from) {
    to.totalSize = addSaturating(to.totalSize, from.totalSize);
    to.allocatedSize = addSaturating(to.allocatedSize, from.allocatedSize);
    to.fileCount = addSaturating(to.fileCount, from.fileCount);
    for (std::size_t i = 0; i < to.categorySize.size(); ++i) {
        to.categorySize[i] = addSaturating(to.categorySize[i], from.categorySize[i]);
    }
}
