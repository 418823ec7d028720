/*
 * Decides which temporary entries must stay and reads the patterns that exempt paths from
 * cleaning. Two checks stand apart: keepReason judges an entry by its identity, owner and times,
 * while exclusionOf judges only its path, so keepReason never returns Excluded. The lists
 * exclusionOf searches have the form built by parseTmpfilesExclusions and builtInExclusions.
 * Nothing here touches the disk or keeps state between calls.
 */
#include "platform/linux/junk_rules.h"

#include <fnmatch.h>
#include <sstream>

bool usedRecently(const EntryFacts& entry, std::chrono::system_clock::time_point now) {
    const auto limit = now - maxIdleTime;
    // The comparison is strict: with now at Tuesday 12:00, a time of Monday 12:00 exactly no
    // longer counts as recent, one a second later does.
    return entry.accessed > limit || entry.modified > limit || entry.changed > limit;
}

KeepReason keepReason(const EntryFacts& entry, const CleaningRules& rules) {
    if (rules.context.inUse.contains(entry.identity)) {
        return KeepReason::InUse;
    }
    // User 0 is root, which skips the ownership test.
    if (rules.user != 0 && entry.owner != rules.user) {
        return KeepReason::OthersOwn;
    }
    if (usedRecently(entry, rules.context.now)) {
        return KeepReason::Recent;
    }
    return KeepReason::None;
}

void countKept(KeptEntries& kept, KeepReason reason, bool folder) {
    switch (reason) {
    case KeepReason::None:
        break;
    case KeepReason::InUse:
        ++(folder ? kept.foldersInUse : kept.filesInUse);
        break;
    case KeepReason::OthersOwn:
        ++kept.othersOwn;
        break;
    case KeepReason::Recent:
        ++kept.recent;
        break;
    case KeepReason::Excluded:
        ++kept.excluded;
        break;
    }
}

namespace {

std::string expandSpecifiers(std::string_view path) {
    std::string expanded;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%' || i + 1 == path.size()) {
            expanded += path[i];
            continue;
        }
        switch (path[++i]) {
        case '%':
            expanded += '%';
            break;
        case 'T':
            expanded += "/tmp";
            break;
        case 'V':
            expanded += "/var/tmp";
            break;
        default:
            expanded += '*';
            break;
        }
    }
    return expanded;
}

} // namespace

std::vector<CleaningExclusion> parseTmpfilesExclusions(std::string_view text) {
    std::vector<CleaningExclusion> exclusions;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string type;
        std::string path;
        // Only the first character of the type is compared, so a modifier after it, as in "x!", is
        // accepted.
        if (!(fields >> type >> path) || type.empty() || (type[0] != 'x' && type[0] != 'X')) {
            continue;
        }
        // A quoted path keeps its spaces.
        if (path.starts_with('"')) {
            // The extraction above stopped at the first space, so a quoted path is cut again from
            // the raw line; one without a closing quote is skipped.
            const std::size_t open = line.find('"');
            const std::size_t close = line.find('"', open + 1);
            if (close == std::string::npos) {
                continue;
            }
            path = line.substr(open + 1, close - open - 1);
        }
        if (std::string expanded = expandSpecifiers(path); expanded.starts_with('/')) {
            exclusions.push_back({.pattern = std::move(expanded), .withContents = type[0] == 'x'});
        }
    }
    return exclusions;
}

std::vector<CleaningExclusion> builtInExclusions() {
    std::vector<CleaningExclusion> exclusions;
    for (const char* folder : {"/tmp", "/var/tmp"}) {
        exclusions.push_back({.pattern = std::string(folder) + "/systemd-private-*"});
    }
    for (const char* name : {".X11-unix", ".ICE-unix", ".XIM-unix", ".font-unix", ".Test-unix"}) {
        exclusions.push_back({.pattern = std::string("/tmp/") + name});
    }
    return exclusions;
}

Excluded exclusionOf(const std::string& path, const std::vector<CleaningExclusion>& exclusions) {
    Excluded found = Excluded::No;
    for (const CleaningExclusion& exclusion : exclusions) {
        // With FNM_PATHNAME a '*' does not match '/': "/tmp/a*" matches "/tmp/ab" but not
        // "/tmp/ab/c".
        if (fnmatch(exclusion.pattern.c_str(), path.c_str(), FNM_PATHNAME) != 0) {
            continue;
        }
        if (exclusion.withContents) {
            return Excluded::WithContents;
        }
        // The search goes on, since a later pattern may still cover the contents too.
        found = Excluded::OnlyItself;
    }
    return found;
}
