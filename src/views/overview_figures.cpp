/*
 * Works out the numbers, colour and words the Overview shows, each from its arguments alone. The
 * two fractions end at 1 and fall to 0 when there is nothing to divide by, so they can go straight
 * to a progress bar.
 */
#include "views/overview_figures.h"

#include "common/text_shortening.h"
#include "common/utf8.h"
#include "platform/wording.h"
#include "scan/scan_state.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr float bytesToGbFloat = 1.0f / 1073741824.0f;
constexpr double bytesToGbDouble = 1.0 / 1073741824.0;

} // namespace

Rgba usageBarColor(float usedPercent) {
    return usedPercent > 80 ? Rgba{0.90f, 0.30f, 0.20f, 1.00f} : Rgba{0.25f, 0.55f, 0.95f, 1.00f};
}

float scanProgressFraction(std::uint64_t bytesScanned, float usedGb) {
    // Written as a negation so that a NaN counts as unknown too.
    if (!(usedGb > 0)) {
        return 0;
    }
    return std::min(static_cast<float>(bytesScanned) * bytesToGbFloat / usedGb, 1.0f);
}

float categoryShare(std::uint64_t categoryBytes, std::uint64_t scannedBytes) {
    if (scannedBytes == 0) {
        return 0;
    }
    // Divided and capped as doubles, then narrowed: 25 bytes of 100 give 0.25.
    return static_cast<float>(
        std::min(1.0, static_cast<double>(categoryBytes) / static_cast<double>(scannedBytes)));
}

std::string percentText(float percent) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f%%", percent);
    return buffer;
}

bool isScanFailure(std::string_view statusText) {
    return !statusText.empty() && statusText != scanCompleteText && statusText != scanStoppedText;
}

std::string scanButtonLabel(const std::string& rootPath, const std::string& systemDrive) {
    if (rootPath == systemDrive) {
        return scanButtonText(rootPath);
    }
    // Made printable before it is cut, so the 45 bytes are counted on the text as shown.
    return "Scan " + shortenKeepingEnd(printable(rootPath), 45);
}
