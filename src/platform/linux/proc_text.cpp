#include "platform/linux/proc_text.h"

#include <charconv>

namespace {

// Reads an unsigned number at the front of `text` and drops it; false when
// there is none.
bool takeNumber(std::string_view& text, std::uint64_t& value, int base) {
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
        const std::size_t lineEnd = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, lineEnd - at);
        at = lineEnd + 1;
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

std::optional<MemoryStatus> parseMemInfo(std::string_view text) {
    const auto total = memInfoBytes(text, "MemTotal");
    const auto available = memInfoBytes(text, "MemAvailable");
    if (!total || !available) {
        return std::nullopt;
    }
    MemoryStatus status;
    status.totalBytes = *total;
    status.availableBytes = std::min(*available, *total);
    if (status.totalBytes > 0) {
        const std::uint64_t used = status.totalBytes - status.availableBytes;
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
    range.path = line;
    return range;
}
