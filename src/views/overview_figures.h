#pragma once

#include "scan/scan_records.h"

#include <cstdint>
#include <string>
#include <string_view>

// The Overview's figures, kept apart from its drawing. Pure.

// Blue up to 80 percent used, red above.
Rgba usageBarColor(float usedPercent);

// The scan's progress measured against the drive's used space, capped at 1;
// 0 when the used space is not known. Only a scan of a whole volume can
// expect to meet that space.
float scanProgressFraction(std::uint64_t bytesScanned, float usedGb);

// A category's share of the bytes the scan counted; 0 when it counted none.
float categoryShare(std::uint64_t categoryBytes, std::uint64_t scannedBytes);

// A percentage as the bars' overlays print it, "42.0%".
std::string percentText(float percent);

// Whether the status text left by the last scan tells of a failure, which
// the Overview keeps showing until the next scan starts: anything but no
// text, "Scan complete!" and "Scan stopped.".
bool isScanFailure(std::string_view statusText);

// The scan button's label for a scan of `rootPath`: the platform's own
// words for the system drive, else "Scan " and the path as printable() shows
// it, its last 42 bytes after "..." when it has more than 45.
std::string scanButtonLabel(const std::string& rootPath, const std::string& systemDrive);
