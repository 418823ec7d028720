#include "app/command_line.h"

#include "platform/directory_walk.h"
#include "platform/volume.h"

WindowOptions parseWindowArguments(const std::vector<std::string>& arguments) {
    WindowOptions options;
    bool optionsEnded = false;
    bool pathGiven = false;
    for (std::size_t i = 0; i < arguments.size() && options.error.empty(); ++i) {
        const std::string& argument = arguments[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            options.help = true;
        } else if (!optionsEnded && argument == "--version") {
            options.version = true;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            options.error = "unknown option '" + argument + "'";
        } else if (pathGiven) {
            options.error = "only one PATH may be given";
        } else {
            options.path = argument;
            pathGiven = true;
        }
    }
    return options;
}

ScanRootChoice chooseScanRoot(const std::string& requested, const ListingCheck& listingError) {
    if (requested.empty()) {
        return {systemDrivePath(), {}};
    }
    if (const auto reason = listingError(requested)) {
        return {systemDrivePath(), "cannot open '" + requested + "': " + *reason};
    }
    return {absoluteFolderPath(requested), {}};
}

ScanRootChoice chooseScanRoot(const std::string& requested) {
    return chooseScanRoot(requested, folderListingError);
}
