#pragma once

#include "app/app_state.h"

#include <chrono>

// Fixed capacity figures that the frame's periodic refresh leaves alone.
inline void setDrive(AppState& app, float totalGb, float usedGb, float usedPercent) {
    app.driveStatus.totalGb = totalGb;
    app.driveStatus.usedGb = usedGb;
    app.driveStatus.freeGb = totalGb - usedGb;
    app.driveStatus.usedPercent = usedPercent;
    app.driveStatus.queried = true;
    app.driveStatus.lastQuery = std::chrono::steady_clock::now() + std::chrono::hours(1);
}
