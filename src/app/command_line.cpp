/*
 * Turns the window program's arguments into options and settles which folder to scan, falling back
 * to the system drive with a notice when the requested one cannot be listed.
 */
#include "app/command_line.h"

#include "platform/directory_walk.h"
#include "platform/volume.h"

WindowOptions parseWindowArguments(const std::vector<std::string>& arguments) {
    WindowOptions options;
    scanArguments(arguments, {}, options);
    return options;
}

ScanRootChoice chooseScanRoot(const std::string& requested, const ListingCheck& listingError) {
    if (requested.empty()) {
        return {systemDrivePath(), {}};
    }
    if (const auto reason = listingError(requested)) {
        return {systemDrivePath(), "cannot open '" + requested + "': " + *reason};
    }
    // The listing check above saw the path as typed.
    return {absoluteFolderPath(requested), {}};
}

ScanRootChoice chooseScanRoot(const std::string& requested) {
    return chooseScanRoot(requested, folderListingError);
}
