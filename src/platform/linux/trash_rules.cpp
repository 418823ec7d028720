/*
 * Turns facts and names already gathered into a trash folder, an entry name and the text of its
 * info file, without touching the file system. The kind that chooseTrash settles on goes to
 * recordedPath with the same top folder, and the path that comes back is what trashInfoText
 * encodes. Names and paths are handled as bytes throughout, so invalid UTF-8 passes through.
 */
#include "platform/linux/trash_rules.h"

#include <cstdio>

namespace {

// The longest name the usual Linux file systems take, in bytes.
constexpr std::size_t longestName = 255;
constexpr std::string_view infoSuffix = ".trashinfo";

bool unreserved(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return std::string_view("-_.!~*'()/").find(static_cast<char>(c)) != std::string_view::npos;
}

// The root already ends in its slash, so it is emptied first: "/" gives "/.Trash-1000", not
// "//.Trash-1000".
std::string inside(const std::string& folder, const std::string& name) {
    std::string path = folder == "/" ? std::string() : folder;
    path += '/';
    path += name;
    return path;
}

// `text` cut to at most `length` bytes, not inside a UTF-8 sequence.
std::string_view cutAt(std::string_view text, std::size_t length) {
    if (text.size() <= length) {
        return text;
    }
    // text[cut] is the first byte dropped. With length 245 and a two-byte character at 244 and
    // 245, that byte is a continuation, so the cut moves to 244 and the whole character goes.
    std::size_t cut = length;
    // Continuation bytes are 10xxxxxx; the cut goes before the sequence's lead.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return text.substr(0, cut);
}

} // namespace

std::string percentEncodedPath(std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (const char each : path) {
        // Unsigned, because a negative char shifted right would index outside hex. Byte 0xC3
        // becomes "%C3".
        const auto c = static_cast<unsigned char>(each);
        if (unreserved(c)) {
            encoded += each;
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 0xF];
        }
    }
    return encoded;
}

std::string trashInfoText(std::string_view originalPath, const std::tm& deletedLocal) {
    char date[80];
    // tm_year counts from 1900 and tm_mon from 0, so 100 and 0 print as 2000-01.
    std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", deletedLocal.tm_year + 1900,
                  deletedLocal.tm_mon + 1, deletedLocal.tm_mday, deletedLocal.tm_hour, deletedLocal.tm_min,
                  deletedLocal.tm_sec);
    return "[Trash Info]\nPath=" + percentEncodedPath(originalPath) + "\nDeletionDate=" + date + "\n";
}

std::string trashEntryName(std::string_view name, unsigned attempt) {
    std::string number;
    if (attempt > 1) {
        number += '.';
        number += std::to_string(attempt);
    }
    // The number is kept whole and the name gives way: the second try leaves 255 - 10 - 2 = 243
    // bytes for it, the first 245.
    const std::size_t room = longestName - infoSuffix.size() - number.size();
    std::string entry(cutAt(name, room));
    entry += number;
    return entry;
}

TrashChoice chooseTrash(const TrashFacts& facts) {
    const std::string where = " (" + facts.topFolder + ")";
    // Tested before the home trash, since an item on a read-only file system can't be moved out of
    // it either.
    if (facts.readOnly) {
        return {.kind = TrashKind::None,
                .folder = {},
                .why = "This file system" + where + " is read-only: nothing on it can be removed"};
    }
    if (facts.onHomeTrashFileSystem) {
        return {.kind = TrashKind::Home, .folder = facts.homeTrash, .why = {}};
    }
    const std::string uid = std::to_string(facts.uid);
    // A missing folder passes here and below, so the folder returned may still have to be created
    // before use.
    if (facts.sharedTrashSafe && facts.sharedUserFolder != TrashFolderState::Unusable) {
        return {.kind = TrashKind::SharedTop, .folder = inside(facts.topFolder, ".Trash/" + uid), .why = {}};
    }
    if (facts.ownTrash != TrashFolderState::Unusable) {
        return {.kind = TrashKind::OwnTop, .folder = inside(facts.topFolder, ".Trash-" + uid), .why = {}};
    }
    return {.kind = TrashKind::None,
            .folder = {},
            .why = "No trash on this file system" + where + ": it can only be deleted permanently"};
}

std::string recordedPath(const std::string& itemPath, TrashKind kind, const std::string& topFolder) {
    if (kind == TrashKind::Home) {
        return itemPath;
    }
    if (topFolder == "/") {
        return itemPath.substr(1);
    }
    // The slash test keeps a sibling out: with top folder "/mnt/usb", "/mnt/usb/a" gives "a",
    // while "/mnt/usb2/a" stays whole. The size test keeps the top folder itself from becoming an
    // empty path.
    if (itemPath.starts_with(topFolder) && itemPath.size() > topFolder.size() + 1 &&
        itemPath[topFolder.size()] == '/') {
        return itemPath.substr(topFolder.size() + 1);
    }
    return itemPath; // an absolute path is read as such by every reader
}
