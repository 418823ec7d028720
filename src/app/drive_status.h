#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// The capacity figures of the drive the program looks at, in units of 2^30
// bytes. UI thread only.
struct DriveStatus {
    float totalGb = 0;
    float freeGb = 0; // available to the calling user, which quotas can make smaller
    float usedGb = 0;
    float usedPercent = 0;
    std::chrono::steady_clock::time_point lastQuery; // start of the last successful refresh
    bool queried = false;
};

inline constexpr std::chrono::nanoseconds driveStatusRefreshInterval{2000000000};

// The volume's space for a path, or nothing when the query fails.
using VolumeSpaceQuery = std::function<std::optional<std::filesystem::space_info>(const std::string& path)>;

// Queries the volume holding `path` unless the last successful query is less
// than two seconds before `now`. A failed query changes nothing, so the next
// call tries again.
void refreshDriveStatus(DriveStatus& status, const std::string& path,
                        std::chrono::steady_clock::time_point now, const VolumeSpaceQuery& query);

// The time from `now` until the figures are due to be queried again; zero or
// less when a query is due, as it is until one has succeeded.
std::chrono::nanoseconds timeUntilRefresh(const DriveStatus& status,
                                          std::chrono::steady_clock::time_point now);

// Whether the window would show the two sets of figures alike: the same
// sizes with two decimals and the same used share to a tenth of a percent,
// which moves the usage bar by less than a pixel on any screen.
bool driveFiguresLookAlike(const DriveStatus& a, const DriveStatus& b);
