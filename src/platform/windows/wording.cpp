/*
 * Supplies the Windows text for each place where the wording depends on the platform, and does no
 * work beyond that. Apart from the scan button's label, which is built anew on each call, the
 * texts are string literals that live as long as the program, so callers may keep the pointers and
 * must not free them.
 */
#include "platform/wording.h"

namespace {

constexpr char explanation[] =
    "RAM cleaning utilities use the Windows API (EmptyWorkingSet) to force background applications to "
    "surrender their memory, instantly shifting their idle data out of physical RAM and into the Pagefile "
    "(virtual memory on your SSD/HDD).\n\n"
    "While this process causes absolutely no physical or hardware damage to your computer components, it can "
    "introduce temporary system performance drawbacks. Forcing data to move from ultra-fast RAM to a much "
    "slower storage drive can cause micro-stutters, brief application freezes, and increased CPU usage when "
    "those background programs are refocused.\n\n"
    "Therefore, it is best used as a manual \"emergency button\" after closing heavy software, rather than "
    "an automated loop.";
// Pins the explanation at 701 characters, the closing NUL left out, so a change that alters its
// length does not compile until this number is changed too.
static_assert(sizeof(explanation) - 1 == 701);

} // namespace

// Callers match these to paths by position. A fifth name would not compile, but a missing one
// would leave a null pointer at the end.
std::array<const char*, 4> junkLocationNames() {
    return {"Windows Temp Folder", "User Temp Folder", "Prefetch Cache", "Windows Update Downloads"};
}

const char* applicationsCategoryLabel() {
    return "Applications (.exe, .dll)";
}

const char* moveToTrashText() {
    return "Move to Recycle Bin";
}

const char* moveToTrashQuestion() {
    return "Move to Recycle Bin?";
}

const char* openInFileManagerText() {
    return "Open in Explorer";
}

const char* showInFileManagerHint() {
    return "Double-click to show in Explorer";
}

const char* handOffFailureText() {
    return "Explorer could not be started";
}

const char* handOffFailureHint() {
    return "Windows could not open Explorer for this path.";
}

const char* folderChooserUnavailableText() {
    return "The folder chooser could not be shown.";
}

// The braces fill `mark` and then `why`. Both are plain strings, so swapping them would compile
// unnoticed.
FolderMarkWords folderLinkWords() {
    return {"(link)", "A link or junction to another folder: not followed, counts 0 B"};
}

FolderMarkWords otherFileSystemWords() {
    return {"(other drive)", "Another drive is mounted here: not scanned, counts 0 B"};
}

std::string scanButtonText(const std::string& rootPath) {
    return "Scan " + rootPath + " Drive";
}

const char* memoryTrimExplanation() {
    return explanation;
}

const char* memoryTrimFunFact() {
    return "Windows already performs RAM cleanup; we just trigger it to do so";
}

// Without elevation OpenProcess refuses the services, other users' processes
// and elevated ones, and those are passed over.
const char* memoryTrimWarning(bool privileged) {
    // The flag only picks the text; the caller must have found out which rights the program has.
    if (privileged) {
        return "Quarvel runs as administrator: Clean Ram will empty the working set (EmptyWorkingSet) of "
               "every process on the machine. Their memory leaves physical RAM, so every program, the "
               "desktop included, may stutter while it is brought back.";
    }
    return "Clean Ram will empty the working set (EmptyWorkingSet) of the processes that run under your "
           "account. Their memory leaves physical RAM, so those programs may stutter while it is brought "
           "back.";
}
