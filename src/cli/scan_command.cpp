#include "cli/scan_command.h"

#include "common/format_size.h"
#include "common/text_shortening.h"
#include "scan/folder_order.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

bool parseDepth(const std::string& text, int& depth) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, depth);
    return error == std::errc() && stop == end && depth >= -1;
}

std::string formatted(const char* format, auto... values) {
    char line[128];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

double percentOf(std::uint64_t part, std::uint64_t whole) {
    return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

void appendTreeLines(std::string& report, const FolderNode& folder, std::uint64_t rootSize, int level,
                     int depth) {
    report += formatted("  %10s %6.1f%%  ", formatSize(folder.totalSize).c_str(),
                        percentOf(folder.totalSize, rootSize));
    report.append(static_cast<std::size_t>(level) * 2, ' ');
    report += printable(level == 0 ? folder.path : folder.name);
    report += '\n';
    if (depth >= 0 && level >= depth) {
        return;
    }
    for (const ChildRef child : childrenLargestFirst(folder)) {
        appendTreeLines(report, **child, rootSize, level + 1, depth);
    }
}

nlohmann::ordered_json treeJson(const FolderNode& folder, int level, int depth) {
    nlohmann::ordered_json node;
    node["name"] = folder.name;
    node["path"] = folder.path;
    node["totalSize"] = folder.totalSize;
    node["fileCount"] = folder.fileCount;
    node["categorySize"] = folder.categorySize;
    node["children"] = nlohmann::ordered_json::array();
    if (depth < 0 || level < depth) {
        for (const ChildRef child : childrenLargestFirst(folder)) {
            node["children"].push_back(treeJson(**child, level + 1, depth));
        }
    }
    return node;
}

} // namespace

ScanCommandOptions parseScanCommandArguments(const std::vector<std::string>& arguments) {
    ScanCommandOptions options;
    bool optionsEnded = false;
    bool pathGiven = false;
    for (std::size_t i = 0; i < arguments.size() && options.error.empty(); ++i) {
        const std::string& argument = arguments[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument == "--json") {
            options.json = true;
        } else if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            options.help = true;
        } else if (!optionsEnded && argument == "--version") {
            options.version = true;
        } else if (!optionsEnded && argument == "--depth") {
            if (i + 1 == arguments.size()) {
                options.error = "--depth needs a number";
            } else if (!parseDepth(arguments[++i], options.depth)) {
                options.error = "--depth needs a whole number from -1 up, not '" + arguments[i] + "'";
            }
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

ScanSnapshot takeSnapshot(const ScanState& state, const std::string& rootPath) {
    const std::shared_ptr<const ScanResults> results = state.results();
    ScanSnapshot snapshot;
    snapshot.rootPath = rootPath;
    snapshot.status = state.statusText();
    snapshot.filesScanned = state.filesScanned;
    snapshot.bytesScanned = state.bytesScanned;
    snapshot.categories = results->categories;
    snapshot.largeFiles = results->largeFiles;
    snapshot.root = results->root;
    return snapshot;
}

std::string scanReportText(const ScanSnapshot& snapshot, int depth) {
    std::string report;
    report += "Root:    " + printable(snapshot.rootPath) + "\n";
    report += "Status:  " + printable(snapshot.status) + "\n";
    report += formatted("Files:   %llu files, %s\n", static_cast<unsigned long long>(snapshot.filesScanned),
                        formatSize(snapshot.bytesScanned).c_str());

    report += "\nCategories\n";
    for (const auto& [id, row] : snapshot.categories) {
        report +=
            formatted("  %-26s %10s %10llu files\n", row.label.c_str(), formatSize(row.totalSize).c_str(),
                      static_cast<unsigned long long>(row.fileCount));
    }

    if (snapshot.root) {
        report += "\nFolders, largest first, with their share of the root\n";
        appendTreeLines(report, *snapshot.root, snapshot.root->totalSize, 0, depth);
    }

    report += "\nLarge files, largest first\n";
    if (snapshot.largeFiles.empty()) {
        report += "  none\n";
    }
    for (const auto& file : snapshot.largeFiles) {
        report += formatted("  %10s  %-26s ", formatSize(file.size).c_str(), categoryLabel(file.category));
        report += printable(file.path) + "\n";
    }
    return report;
}

std::string scanReportJson(const ScanSnapshot& snapshot, int depth) {
    nlohmann::ordered_json document;
    document["root"] = snapshot.rootPath;
    document["status"] = snapshot.status;
    document["filesScanned"] = snapshot.filesScanned;
    document["bytesScanned"] = snapshot.bytesScanned;
    document["categories"] = nlohmann::ordered_json::array();
    for (const auto& [id, row] : snapshot.categories) {
        document["categories"].push_back({{"id", static_cast<int>(id)},
                                          {"label", row.label},
                                          {"totalSize", row.totalSize},
                                          {"fileCount", row.fileCount}});
    }
    document["largeFiles"] = nlohmann::ordered_json::array();
    for (const auto& file : snapshot.largeFiles) {
        document["largeFiles"].push_back(
            {{"path", file.path}, {"size", file.size}, {"category", static_cast<int>(file.category)}});
    }
    document["tree"] = snapshot.root ? treeJson(*snapshot.root, 0, depth) : nlohmann::ordered_json();
    return document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string progressLine(std::uint64_t files, std::uint64_t bytes, std::uint64_t usedBytes,
                         std::string_view currentPath, int columns) {
    std::string line =
        formatted("%llu files, %s", static_cast<unsigned long long>(files), formatSize(bytes).c_str());
    if (usedBytes > 0) {
        line += formatted(" (%.1f%% of used space)", percentOf(bytes, usedBytes));
    }
    const std::size_t width = columns > 1 ? static_cast<std::size_t>(columns) - 1 : 0;
    constexpr std::size_t shortestPathShown = 12;
    if (!currentPath.empty() && line.size() + 2 + shortestPathShown <= width) {
        line += "  " + shortenKeepingEnd(printable(currentPath), width - line.size() - 2);
    }
    if (line.size() > width) {
        line.resize(width);
    }
    return line;
}

std::string printable(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return shown;
}
