#include "app/command_line.h"

#include "platform/directory_walk.h"
#include "platform/volume.h"

#include <filesystem>
#include <system_error>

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

namespace {

std::string absoluteFolder(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        return path;
    }
    absolute = absolute.lexically_normal();
    if (!absolute.has_filename() && absolute.has_relative_path()) {
        absolute = absolute.parent_path(); // no trailing separator but on a root
    }
    return absolute.string();
}

} // namespace

ScanRootChoice chooseScanRoot(const std::string& requested, const ListingCheck& listingError) {
    if (requested.empty()) {
        return {systemDrivePath(), {}};
    }
    if (const auto reason = listingError(requested)) {
        return {systemDrivePath(), "cannot open '" + requested + "': " + *reason};
    }
    return {absoluteFolder(requested), {}};
}

ScanRootChoice chooseScanRoot(const std::string& requested) {
    return chooseScanRoot(requested, folderListingError);
}
