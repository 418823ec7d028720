/*
 * Reads the scan command's arguments and turns a scan's outcome into a text report, a JSON
 * document or a one-line progress display. takeSnapshot gathers what a ScanState holds into one
 * ScanSnapshot, and the two report functions work from that alone. Both write the folder tree
 * through walkTree, which calls back on entering and on leaving a folder, so neither recurses
 * however deep the tree is. Names from the disk may hold bytes that are not UTF-8: the text forms
 * pass them through printable(), and the JSON adds them in hex.
 */
#include "cli/scan_command.h"

#include "common/format_size.h"
#include "common/text_shortening.h"
#include "common/utf8.h"
#include "scan/folder_order.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

namespace {

enum class NumberReading { Taken, TooLarge, Refused };

// Reads `text` into `value` when it is a whole number from `least` to `most`;
// a whole number above `most`, however many digits it has, is TooLarge.
template <typename Number>
NumberReading readWholeNumber(const std::string& text, Number& value, Number least, Number most) {
    const char* end = text.data() + text.size();
    Number read{};
    const auto [stop, error] = std::from_chars(text.data(), end, read);
    // The whole text must be consumed: "12x" stops early, and an empty text or a leading plus does
    // not start at all.
    if (stop != end || stop == text.data()) {
        return NumberReading::Refused;
    }
    // from_chars consumes every digit even when the value overflows, so 99999999999 for an int
    // gets here and is TooLarge; the sign test sends an equally long negative number on to
    // Refused.
    if ((error == std::errc::result_out_of_range && text.front() != '-') ||
        (error == std::errc() && read > most)) {
        return NumberReading::TooLarge;
    }
    if (error != std::errc() || read < least) {
        return NumberReading::Refused;
    }
    // Reached only in range, so a failed reading leaves the caller's value as it was.
    value = read;
    return NumberReading::Taken;
}

// What is wrong with `text` as the value of `option`, empty when nothing is.
template <typename Number>
std::string takeWholeNumber(const std::string& option, const std::string& text, Number& value, Number least,
                            Number most, const std::string& expected) {
    switch (readWholeNumber(text, value, least, most)) {
    case NumberReading::Taken:
        return {};
    case NumberReading::TooLarge:
        return option + " " + text + " is too large: at most " + std::to_string(most);
    case NumberReading::Refused:
        break;
    }
    return option + " needs " + expected + ", not '" + text + "'";
}

// "1 file", "2 files": the count with the word that agrees with it.
std::string counted(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// At most 127 characters come back and the rest is cut, so text of unbounded length, such as a
// path, is appended by the callers instead.
std::string formatted(const char* format, auto... values) {
    char line[128];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

std::string hexBytes(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(text.size() * 2);
    for (const char c : text) {
        // Through unsigned char, as a negative char would index outside the digits: byte 0xE9
        // gives "e9".
        hex.push_back(digits[static_cast<unsigned char>(c) >> 4]);
        hex.push_back(digits[static_cast<unsigned char>(c) & 0x0F]);
    }
    return hex;
}

// `key` with `text`, and beside it `key`Bytes with the exact bytes when the
// readable text cannot hold them.
void putText(nlohmann::ordered_json& object, const std::string& key, const std::string& text) {
    object[key] = text;
    if (!isValidUtf8(text)) {
        object[key + "Bytes"] = hexBytes(text);
    }
}

// An empty whole gives 0 instead of a division by zero; 3 of 8 gives 37.5.
double percentOf(std::uint64_t part, std::uint64_t whole) {
    return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

// The tree, depth first with each folder's children largest first, `depth`
// levels below the root (-1: all). Iterative, so no depth of tree overflows
// the stack: `visit` sees each folder with its level when it is reached,
// `leave` when everything below it has been visited.
template <typename Visit, typename Leave>
void walkTree(const FolderNode& root, int depth, SizeKind order, Visit visit, Leave leave) {
    struct Frame {
        const FolderNode* folder;
        std::vector<ChildRef> children; // largest first
        std::size_t next = 0;
    };
    std::vector<Frame> frames;
    const auto enter = [&](const FolderNode& folder) {
        // The frames already open are the folder's ancestors, so their count is its level: 0 for
        // the root.
        const int level = static_cast<int>(frames.size());
        visit(folder, level);
        // At the depth limit a folder is visited but gets no children, and `leave` still follows
        // it. Depth 0 shows the root alone, depth 1 its direct children too.
        frames.push_back({&folder, depth < 0 || level < depth ? childrenLargestFirst(folder, order)
                                                              : std::vector<ChildRef>{}});
    };
    enter(root);
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next == frame.children.size()) {
            leave(*frame.folder, static_cast<int>(frames.size()) - 1);
            frames.pop_back();
            continue;
        }
        // The index moves on before enter() pushes a frame. The push may reallocate the vector and
        // leave `frame` dangling, so nothing may use it after this call.
        enter(**frame.children[frame.next++]);
    }
}

void appendTreeLines(std::string& report, const FolderNode& root, int depth, SizeKind sizes) {
    walkTree(
        root, depth, sizes,
        [&](const FolderNode& folder, int level) {
            // Measured against the root and not the parent folder, so lines at different levels
            // can be compared.
            report += formatted("  %10s %6.1f%%  ", formatSize(sizeOf(folder, sizes)).c_str(),
                                percentOf(sizeOf(folder, sizes), sizeOf(root, sizes)));
            report.append(static_cast<std::size_t>(level) * 2, ' ');
            report += printable(level == 0 ? folder.path() : folder.name);
            report += '\n';
        },
        [](const FolderNode&, int) {});
}

// The library's default handler throws on text that is not UTF-8; this one writes the replacement
// character. The output is compact, with no line breaks, and treeJson and scanReportJson both rely
// on that when they cut characters off its end.
std::string jsonText(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The tree as JSON text, written folder by folder rather than built as one
// value, whose writer would recurse once per level.
std::string treeJson(const FolderNode& root, int depth) {
    std::string text;
    std::vector<bool> hasChildShown; // per open level: a child has been written, so the next needs a comma
    walkTree(
        root, depth, SizeKind::Apparent,
        [&](const FolderNode& folder, int) {
            // Empty only for the root, which has no siblings. For a root with children A and B, A
            // finds false and sets it, and B finds true and puts the comma first.
            if (!hasChildShown.empty()) {
                if (hasChildShown.back()) {
                    text += ',';
                }
                hasChildShown.back() = true;
            }
            nlohmann::ordered_json node;
            putText(node, "name", folder.name);
            putText(node, "path", folder.path());
            node["totalSize"] = folder.totalSize;
            node["allocatedSize"] = folder.allocatedSize;
            node["fileCount"] = folder.fileCount;
            node["categorySize"] = folder.categorySize;
            if (folder.unreadable) {
                node["unreadable"] = true;
            }
            if (folder.kind != FolderKind::Folder) {
                node["kind"] = folder.kind == FolderKind::Link ? "link" : "otherFileSystem";
            }
            std::string head = jsonText(node);
            head.pop_back(); // the closing brace: the children follow
            text += head;
            // The name is always written, so this comma always follows a member. A folder with no
            // children to show still gets an empty array.
            text += ",\"children\":[";
            hasChildShown.push_back(false);
        },
        [&](const FolderNode&, int) {
            // Closes the array and the object that the visit left open, and drops the folder's
            // flag so that the parent's is last again for the next sibling.
            text += "]}";
            hasChildShown.pop_back();
        });
    return text;
}

} // namespace

ScanCommandOptions parseScanCommandArguments(const std::vector<std::string>& arguments) {
    ScanCommandOptions options;
    // Each handler writes into `options` and returns what is wrong, empty for nothing; the two
    // flags ignore their argument.
    const auto json = [&options](const std::string&) {
        options.json = true;
        return std::string();
    };
    const auto onDisk = [&options](const std::string&) {
        options.sizes = SizeKind::OnDisk;
        return std::string();
    };
    const auto depth = [&options](const std::string& value) {
        return takeWholeNumber("--depth", value, options.depth, -1, std::numeric_limits<int>::max(),
                               "a whole number from -1 up");
    };
    const auto threads = [&options](const std::string& value) {
        // The u suffixes matter: the bounds must have the very type of options.threads, or the
        // template argument cannot be deduced.
        return takeWholeNumber("--threads", value, options.threads, 1u, 1024u,
                               "a whole number from 1 to 1024");
    };
    scanArguments(arguments,
                  {{"--json", {}, json},
                   {"--on-disk", {}, onDisk},
                   {"--depth", "a number", depth},
                   {"--threads", "a number", threads}},
                  options);
    return options;
}

ScanSnapshot takeSnapshot(const ScanState& state, const std::string& rootPath) {
    // Held to the end, so that the categories, both file lists and the tree come from one
    // ScanResults.
    const std::shared_ptr<const ScanResults> results = state.results();
    ScanSnapshot snapshot;
    snapshot.rootPath = rootPath;
    ScanProgress progress = state.progress();
    snapshot.status = std::move(progress.statusText);
    snapshot.filesScanned = progress.filesScanned;
    snapshot.bytesScanned = progress.bytesScanned;
    snapshot.categories = results->categories;
    snapshot.largeFiles = results->largeFiles;
    snapshot.largeFilesOnDisk = results->largeFilesOnDisk;
    snapshot.root = results->root;
    snapshot.unreadableFolders = results->unreadableFolders;
    return snapshot;
}

std::string scanReportText(const ScanSnapshot& snapshot, int depth, SizeKind sizes) {
    const bool onDisk = sizes == SizeKind::OnDisk;
    std::string report;
    report += "Root:    " + printable(snapshot.rootPath) + "\n";
    report += "Status:  " + printable(snapshot.status) + "\n";
    report += "Files:   " + counted(snapshot.filesScanned, "file", "files") + ", " +
              formatSize(snapshot.bytesScanned);
    if (onDisk) {
        report += ", " + formatSize(snapshot.root ? snapshot.root->allocatedSize : 0) + " on disk";
    }
    report += "\n";
    if (snapshot.unreadableFolders > 0) {
        report +=
            "Skipped: " + counted(snapshot.unreadableFolders, "folder", "folders") + " could not be read\n";
    }

    report += onDisk ? "\nCategories, on disk\n" : "\nCategories\n";
    for (const auto& [id, row] : snapshot.categories) {
        report +=
            formatted("  %-26s %10s %10llu %s\n", row.label.c_str(), formatSize(sizeOf(row, sizes)).c_str(),
                      static_cast<unsigned long long>(row.fileCount), row.fileCount == 1 ? "file" : "files");
    }

    // Without a root the whole section is left out, heading included, while the large files below
    // always get theirs.
    if (snapshot.root) {
        report += onDisk ? "\nFolders, largest on disk first, with their share of the root\n"
                         : "\nFolders, largest first, with their share of the root\n";
        appendTreeLines(report, *snapshot.root, depth, sizes);
    }

    // Picked by size kind and printed in the order it has; nothing is sorted here, so the order
    // the heading promises is the snapshot's to keep.
    const std::vector<LargeFileEntry>& largeFiles = onDisk ? snapshot.largeFilesOnDisk : snapshot.largeFiles;
    report += onDisk ? "\nLarge files on disk, largest first\n" : "\nLarge files, largest first\n";
    if (largeFiles.empty()) {
        report += "  none\n";
    }
    for (const auto& file : largeFiles) {
        report += formatted("  %10s  %-26s ", formatSize(sizeOf(file, sizes)).c_str(),
                            categoryLabel(file.category));
        report += printable(file.path) + "\n";
    }
    return report;
}

// Gives both kinds of size for each entry, so it takes no SizeKind; the tree is ordered by
// apparent size. `depth` limits the tree alone.
std::string scanReportJson(const ScanSnapshot& snapshot, int depth) {
    nlohmann::ordered_json document;
    putText(document, "root", snapshot.rootPath);
    document["status"] = snapshot.status;
    document["filesScanned"] = snapshot.filesScanned;
    document["bytesScanned"] = snapshot.bytesScanned;
    document["unreadableFolders"] = snapshot.unreadableFolders;
    // Set up front so that a snapshot with no categories gives [] and not null.
    document["categories"] = nlohmann::ordered_json::array();
    for (const auto& [id, row] : snapshot.categories) {
        document["categories"].push_back({{"id", static_cast<int>(id)},
                                          {"label", row.label},
                                          {"totalSize", row.totalSize},
                                          {"allocatedSize", row.allocatedSize},
                                          {"fileCount", row.fileCount}});
    }
    const auto fileList = [](const std::vector<LargeFileEntry>& files) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& file : files) {
            nlohmann::ordered_json entry;
            putText(entry, "path", file.path);
            entry["size"] = file.size;
            entry["allocatedSize"] = file.allocatedSize;
            entry["category"] = static_cast<int>(file.category);
            list.push_back(std::move(entry));
        }
        return list;
    };
    document["largeFiles"] = fileList(snapshot.largeFiles);
    document["largeFilesOnDisk"] = fileList(snapshot.largeFilesOnDisk);
    // Must stay the last key set: ordered_json keeps insertion order, and the text is cut at this
    // null. Without a root the null stays in the output.
    document["tree"] = nullptr;
    std::string text = jsonText(document);
    if (snapshot.root) {
        // "tree" comes last: its null makes way for the tree's own text.
        text.resize(text.size() - std::string_view("null}").size());
        text += treeJson(*snapshot.root, depth);
        text += '}';
    }
    return text + "\n";
}

std::string progressLine(std::uint64_t files, std::uint64_t bytes, std::uint64_t usedBytes,
                         std::string_view currentPath, int columns) {
    std::string line = counted(files, "file", "files") + ", " + formatSize(bytes);
    // Without a figure for the used space the percentage is left out.
    if (usedBytes > 0) {
        line += formatted(" (%.1f%% of used space)", percentOf(bytes, usedBytes));
    }
    // One column stays free: 80 columns give 79, and 1 or fewer give 0, which empties the line.
    const std::size_t width = columns > 1 ? static_cast<std::size_t>(columns) - 1 : 0;
    constexpr std::size_t shortestPathShown = 12;
    // The path is added only where two spaces and 12 more bytes fit. With a width of 79 and a line
    // of 40 that needs 54, and the path may take 37.
    if (!currentPath.empty() && line.size() + 2 + shortestPathShown <= width) {
        // Shortened first: a character cut in two shows as '?', and the
        // printable form is never longer than the text.
        line += "  " + printable(shortenKeepingEnd(currentPath, width - line.size() - 2));
    }
    if (line.size() > width) {
        line.resize(width);
    }
    return line;
}
