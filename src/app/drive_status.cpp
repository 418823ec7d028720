/*
 * Keeps a drive's capacity figures, querying again only once the last success is two seconds old,
 * and tells when they are next due and whether two sets would look different. The free functions
 * take the time, and the refresh its query, as arguments; the AppState methods supply the steady
 * clock and the real volume query.
 */
#include "app/drive_status.h"

#include "app/app_state.h"
#include "platform/volume.h"

#include <cmath>

void refreshDriveStatus(DriveStatus& status, const std::string& path,
                        std::chrono::steady_clock::time_point now, const VolumeSpaceQuery& query) {
    if (status.queried && now - status.lastQuery < driveStatusRefreshInterval) {
        return;
    }
    const auto space = query(path);
    if (!space) {
        return;
    }
    constexpr double bytesToGb = 1.0 / 1073741824.0;
    status.totalGb = static_cast<float>(static_cast<double>(space->capacity) * bytesToGb);
    status.freeGb = static_cast<float>(static_cast<double>(space->available) * bytesToGb);
    status.usedGb = status.totalGb - status.freeGb;
    // With 500 in total and 125 available, 375 are used, which is 75 percent; a volume that
    // reports no capacity gives 0 instead of a division by zero.
    status.usedPercent = status.totalGb > 0 ? status.usedGb / status.totalGb * 100.0f : 0.0f;
    status.queried = true;
    status.lastQuery = now;
}

std::chrono::nanoseconds timeUntilRefresh(const DriveStatus& status,
                                          std::chrono::steady_clock::time_point now) {
    if (!status.queried) {
        return std::chrono::nanoseconds{0};
    }
    return status.lastQuery + driveStatusRefreshInterval - now;
}

bool driveFiguresLookAlike(const DriveStatus& a, const DriveStatus& b) {
    // 100.004 and 99.996 both round to 10000 hundredths, so they count as alike.
    const auto hundredths = [](float gb) { return std::llround(static_cast<double>(gb) * 100); };
    const auto tenths = [](float percent) { return std::llround(static_cast<double>(percent) * 10); };
    return hundredths(a.totalGb) == hundredths(b.totalGb) && hundredths(a.usedGb) == hundredths(b.usedGb) &&
           hundredths(a.freeGb) == hundredths(b.freeGb) && tenths(a.usedPercent) == tenths(b.usedPercent);
}

void AppState::refreshDriveStatus(const std::string& path) {
    ::refreshDriveStatus(driveStatus, path, std::chrono::steady_clock::now(), queryVolumeSpace);
}

bool AppState::refreshDriveStatusUnseen() {
    if (activeTab == Tab::Ram) {
        return false;
    }
    const DriveStatus shown = driveStatus;
    refreshDriveStatus(scanRoot);
    // A failed query leaves the old time in place, so the figures are still due and the answer is
    // false although they have not changed.
    return timeUntilRefresh(driveStatus, std::chrono::steady_clock::now()) > std::chrono::nanoseconds{0} &&
           driveFiguresLookAlike(shown, driveStatus);
}
