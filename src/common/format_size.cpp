/*
 * Picks the largest unit the count reaches, then scales by that unit's reciprocal, with fewer
 * decimals for smaller units.
 */
#include "common/format_size.h"

#include <cstdio>

std::string formatSize(std::uint64_t bytes) {
    char text[64];
    const double value = static_cast<double>(bytes);
    if (bytes >= 1073741824ull) {
        // The factor is 2^-30: 1610612736 bytes gives "1.50 GB".
        std::snprintf(text, sizeof text, "%.2f GB", value * 9.313225746154785e-10);
    } else if (bytes >= 1048576ull) {
        std::snprintf(text, sizeof text, "%.1f MB", value * 9.5367431640625e-07);
    } else if (bytes >= 1024ull) {
        std::snprintf(text, sizeof text, "%.0f KB", value * 0.0009765625);
    } else {
        std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
    }
    return text;
}
