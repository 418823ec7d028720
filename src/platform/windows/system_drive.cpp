/*
 * Gives the root of drive C: as the system drive.
 */
#include "platform/system_drive.h"

std::string systemDrivePath() {
    return "C:\\";
}
