/*
 * Turns the text of /proc tables into values. The take and skip helpers consume a string_view from
 * its front, so their calls must follow the order of the columns; the memory figures and the maps
 * lines are read this way. The mount table is split at whitespace by a stream instead, and
 * scannableMounts then narrows the list that parseMountInfo returns. No state is kept between
 * calls.
 */
#include "platform/linux/proc_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// File systems that hold files on a disk, and those of network shares.
constexpr std::array<std::string_view, 23> storedFileSystems{
    "ext2",   "ext3",  "ext4", "xfs",   "btrfs",   "f2fs",       "jfs",     "reiserfs",
    "vfat",   "exfat", "ntfs", "ntfs3", "fuseblk", "hfsplus",    "zfs",     "bcachefs",
    "nilfs2", "nfs",   "nfs4", "cifs",  "smb3",    "fuse.sshfs", "virtiofs"};

// "\040" in mountinfo stands for a space, and so on for other octal escapes.
std::string unescapeMountField(std::string_view field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto octal = [&](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
        // The bound leaves room for three digits: "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space. A
        // backslash without three octal digits after it is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// Reads an unsigned number at the front of `text` and drops it; false when
// there is none.
bool takeNumber(std::string_view& text, std::uint64_t& value, int base) {
    // from_chars accepts no leading space and no "0x", so callers skip spaces first. A number too
    // large for 64 bits fails too, and on failure `text` is left untouched.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end == text.data()) {
        return false;
    }
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

bool takeChar(std::string_view& text, char expected) {
    if (text.empty() || text.front() != expected) {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

void skipSpaces(std::string_view& text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
}

// Stops at the space after the field, so a number that follows needs skipSpaces first.
void skipField(std::string_view& text) {
    skipSpaces(text);
    while (!text.empty() && text.front() != ' ') {
        text.remove_prefix(1);
    }
}

// The value in kB of the line "name:   value kB", in bytes.
std::optional<std::uint64_t> memInfoBytes(std::string_view text, std::string_view name) {
    std::size_t at = 0;
    while (at < text.size()) {
        // A last line without a newline ends at the end of the text; `at` then lies past it and
        // the loop stops.
        const std::size_t lineEnd = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, lineEnd - at);
        at = lineEnd + 1;
        // The colon must follow at once, or a longer name with the same beginning would match.
        if (!line.starts_with(name) || !line.substr(name.size()).starts_with(':')) {
            continue;
        }
        line.remove_prefix(name.size() + 1);
        skipSpaces(line);
        std::uint64_t kilobytes = 0;
        if (!takeNumber(line, kilobytes, 10)) {
            return std::nullopt;
        }
        return kilobytes * 1024;
    }
    return std::nullopt;
}

} // namespace

std::string readWholeFile(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    // Read to the end rather than by size, as files under /proc commonly report a size of 0.
    text << file.rdbuf();
    return text.str();
}

std::optional<MemoryStatus> parseMemInfo(std::string_view text) {
    const auto total = memInfoBytes(text, "MemTotal");
    const auto available = memInfoBytes(text, "MemAvailable");
    if (!total || !available) {
        return std::nullopt;
    }
    MemoryStatus status;
    status.totalBytes = *total;
    // Capped at the total so that the unsigned subtraction below cannot wrap.
    status.availableBytes = std::min(*available, *total);
    if (status.totalBytes > 0) {
        const std::uint64_t used = status.totalBytes - status.availableBytes;
        // Half the total is added to round: 665 used of 1000 gives (66500 + 500) / 1000 = 67.
        status.loadPercent =
            static_cast<std::uint32_t>((used * 100 + status.totalBytes / 2) / status.totalBytes);
    }
    return status;
}

std::optional<MappedRange> parseMapsLine(std::string_view line) {
    // "start-end perms offset major:minor inode   path"
    MappedRange range;
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    if (!takeNumber(line, range.start, 16) || !takeChar(line, '-') || !takeNumber(line, range.end, 16)) {
        return std::nullopt;
    }
    skipField(line); // permissions
    skipField(line); // offset
    skipSpaces(line);
    // The device numbers are hexadecimal here, so "fd:01" is major 253, while mountinfo writes
    // them in decimal.
    if (!takeNumber(line, major, 16) || !takeChar(line, ':') || !takeNumber(line, minor, 16)) {
        return std::nullopt;
    }
    skipSpaces(line);
    if (!takeNumber(line, range.inode, 10)) {
        return std::nullopt;
    }
    range.deviceMajor = static_cast<std::uint32_t>(major);
    range.deviceMinor = static_cast<std::uint32_t>(minor);
    skipSpaces(line);
    if (line.ends_with('\n')) {
        line.remove_suffix(1);
    }
    // The rest of the line is taken whole, so a path keeps its spaces; a mapping without a name
    // gets an empty one.
    range.path = line;
    return range;
}

std::vector<MountEntry> parseMountInfo(std::string_view text) {
    std::vector<MountEntry> mounts;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        MountEntry mount;
        std::uint64_t parent = 0;
        std::string device;
        std::string root;
        std::string point;
        // The parent is read only to get past its column.
        if (!(fields >> mount.id >> parent >> device >> root >> point)) {
            continue;
        }
        const std::size_t colon = device.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        // strtoul stops at the colon: "8:1" gives 8 here and 1 below.
        mount.major = static_cast<std::uint32_t>(std::strtoul(device.c_str(), nullptr, 10));
        mount.minor = static_cast<std::uint32_t>(std::strtoul(device.c_str() + colon + 1, nullptr, 10));
        // Unescaped only after the split, since a restored space would otherwise cut the path in
        // two.
        mount.root = unescapeMountField(root);
        mount.mountPoint = unescapeMountField(point);
        // Optional fields up to a lone "-", then the type and the source.
        std::string field;
        while (fields >> field && field != "-") {
        }
        std::string type;
        std::string source;
        // Without a "-" the loop above uses up the line and the type stays empty; the entry is
        // still listed, but scannableMounts passes over it.
        if (fields >> type >> source) {
            mount.fileSystemType = unescapeMountField(type);
            mount.source = unescapeMountField(source);
        }
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

std::vector<MountEntry> scannableMounts(const std::vector<MountEntry>& mounts) {
    std::vector<MountEntry> chosen;
    for (const MountEntry& mount : mounts) {
        const bool stored = std::find(storedFileSystems.begin(), storedFileSystems.end(),
                                      mount.fileSystemType) != storedFileSystems.end();
        // Compared with the chosen mounts only, so a bind mount of a folder listed earlier does
        // not hide the whole file system listed later.
        const bool seen = std::any_of(chosen.begin(), chosen.end(), [&](const MountEntry& earlier) {
            return earlier.major == mount.major && earlier.minor == mount.minor;
        });
        if (stored && mount.root == "/" && !seen) {
            chosen.push_back(mount);
        }
    }
    return chosen;
}
