/*
 * Supplies the Linux wording of the interface: labels, questions, hints and the explanations
 * around trimming memory. Nearly all of it is string literals, so the returned pointers stay valid
 * for the whole run and must not be freed. Only the scan button's text is built on each call, and
 * only the trim warning chooses between texts.
 */
#include "platform/wording.h"

std::array<const char*, 4> junkLocationNames() {
    // The size is fixed by the return type: a fifth name would not compile, but a removed one
    // would leave a null pointer in the last place.
    return {"System Temp Folder", "User Temp Folder", "Thumbnail Cache", "Package Cache"};
}

const char* applicationsCategoryLabel() {
    return "Applications (.so, .deb)";
}

const char* moveToTrashText() {
    return "Move to Trash";
}

const char* moveToTrashQuestion() {
    return "Move to Trash?";
}

const char* openInFileManagerText() {
    return "Open in File Manager";
}

const char* showInFileManagerHint() {
    return "Double-click to show in File Manager";
}

const char* handOffFailureText() {
    return "No file manager could be started";
}

const char* handOffFailureHint() {
    // Adjacent literals are joined with nothing between them, so a piece that ends in mid-sentence
    // has to carry its own space.
    return "xdg-open could not open it: install xdg-utils and a file manager, or set one as the default for "
           "folders.";
}

const char* folderChooserUnavailableText() {
    return "No folder chooser could be shown: install zenity or kdialog, or start Quarvel with the folder "
           "(quarvel FOLDER).";
}

FolderMarkWords folderLinkWords() {
    // The short mark comes first and the full sentence second; the order matters, as the values
    // are matched by position.
    return {"(link)", "A link to another folder: not followed, counts 0 B"};
}

FolderMarkWords otherFileSystemWords() {
    return {"(other file system)", "Another file system is mounted here: not scanned, counts 0 B"};
}

// A root, not a drive: "/" or any folder the scan is pointed at.
std::string scanButtonText(const std::string& rootPath) {
    // The path is shown as given, so "/" reads "Scan /".
    return "Scan " + rootPath;
}

// The trim is process_madvise(MADV_PAGEOUT) on each process. Kernels let a
// process advise another only with CAP_SYS_NICE; newer ones let it advise
// itself without.
const char* memoryTrimExplanation() {
    // One string in three paragraphs, parted by the "\n\n" pairs: what the trim does and who may
    // do it, what it costs, and when to use it. The limits stated here are repeated in
    // memoryTrimWarning, so a change to one needs the other looked at.
    return "Clean Ram asks the Linux kernel to page out the memory of every running process "
           "(process_madvise "
           "with MADV_PAGEOUT): their idle data moves out of physical RAM into the swap space on your "
           "SSD/HDD, "
           "and pages read from files are dropped, to be read again when needed. The kernel allows this "
           "for "
           "other processes only to a user with the CAP_SYS_NICE capability, such as root; run by a "
           "plain "
           "user, the button can trim at most Quarvel's own memory.\n\n"
           "While this process causes absolutely no physical or hardware damage to your computer "
           "components, "
           "it can introduce temporary system performance drawbacks. Forcing data to move from "
           "ultra-fast "
           "RAM "
           "to a much slower storage drive can cause micro-stutters, brief application freezes, and "
           "increased "
           "CPU usage when those background programs are refocused.\n\n"
           "Therefore, it is best used as a manual \"emergency button\" after closing heavy software, "
           "rather "
           "than an automated loop.";
}

const char* memoryTrimFunFact() {
    return "Linux already reclaims memory on its own when RAM runs short; we just ask it to do so early";
}

// Without CAP_SYS_NICE the kernel refuses to advise any other process.
const char* memoryTrimWarning(bool privileged) {
    // The flag only picks the text and no rights are checked here, so it has to match what the
    // trim will really be allowed to do.
    if (privileged) {
        return "Quarvel runs as root: Clean Ram will page out the memory of every process on the "
               "machine. "
               "Their idle data moves to the swap space and their file pages are dropped, so every "
               "program, "
               "the desktop included, may stutter while it reads them back.";
    }
    // "At most" leaves room for kernels that refuse a plain user even its own process.
    return "Clean Ram will ask the kernel to page out the memory of every running process. Run by a "
           "plain "
           "user, it can page out at most Quarvel's own memory: the kernel refuses the others.";
}
