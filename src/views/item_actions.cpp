/*
 * Carries a removal or a folder rescan from the user's request to the updated scan results.
 * askToRemove looks the item up and fills `confirming`, confirmRemoval turns that into `running`
 * and starts the worker, and collectItemWork, called again and again on the UI thread, takes the
 * outcome from the handover, reports trouble and edits the published tree. Where the edit alone
 * cannot tell what a folder now holds, a branch scan follows, with `rescanning` set until
 * collectItemWork has fitted its result in. Both fields count as work under way until they are
 * collected, which keeps a second removal or rescan from starting.
 */
#include "views/item_actions.h"

#include "common/format_size.h"
#include "platform/directory_walk.h"

#include <cctype>
#include <chrono>
#include <utility>

namespace {

using namespace std::chrono_literals;

// How often at most a deletion wakes the window to show how far it got.
constexpr auto progressInterval = 100ms;

// The entry's place must name a file or at least one folder, since back() on an empty list is
// undefined. An entry without a place is turned away by whyWaiting before its menu can ask for a
// removal.
std::string lastName(const ShownEntry& entry) {
    return entry.place.file.empty() ? entry.place.folders.back() : entry.place.file;
}

// A folder's place, by its path's components below `root`: the path of
// `folder` plus a separator starts every path below it.
std::string insideOf(const std::string& folderPath) {
    std::string inside = folderPath;
    appendPathComponent(inside, "");
    return inside;
}

// Checks the outcome from the strongest finding down: a refusal, then a deletion that left
// something or was stopped, then an item still there without a reason given. A removal that went
// through matches none of these and leaves `report` as it was.
void reportProblems(ItemActions& actions, const RemovalRequest& request, const RemovalOutcome& outcome) {
    const bool toTrash = request.removal == Removal::ToTrash;
    if (!outcome.refused.empty()) {
        actions.report = RemovalReport{toTrash ? "Not moved to the trash" : "Not deleted",
                                       describeEntry(request.entry) + ": " + outcome.refused,
                                       {}};
    } else if (!outcome.problems.empty() || outcome.stopped) {
        std::string text = outcome.stopped ? "Stopped: what was deleted before the stop is gone." : "";
        if (!outcome.problems.empty()) {
            // The line break is needed only after the stop sentence. A stopped deletion with 3
            // problems gives that sentence, a new line and "3 entries could not be removed:"; with
            // 1 problem and no stop the text is just "1 entry could not be removed:".
            text.append(text.empty() ? "" : "\n").append(std::to_string(outcome.problems.size()));
            text.append(outcome.problems.size() == 1 ? " entry" : " entries")
                .append(" could not be removed:");
        }
        actions.report = RemovalReport{"Deleted in part", std::move(text), outcome.problems};
    } else if (!outcome.gone) {
        actions.report = RemovalReport{toTrash ? "Not moved to the trash" : "Not deleted",
                                       describeEntry(request.entry) + " is still there.",
                                       {}};
    }
}

void startBranchScan(ItemActions& actions, const ShownEntry& entry) {
    // Set along with the scan, because itemWorkRunning and collectItemWork go by this field. Its
    // path and place later tell where the scanned branch belongs.
    actions.rescanning = entry;
    actions.branchScan.startScan(entry.path, 0, FileRecords::Kept, std::chrono::milliseconds{0});
}

// A trash inside the scanned tree now holds what was moved there, as a
// rescan would find: the trash is scanned again, or the folder that holds it
// when the trash was made after the scan. A trash further from the tree
// than that (a scan of the root, a home trash made since) is left for the
// next scan rather than have the user wait for a scan of a whole branch.
void rescanTrashInTree(ItemActions& actions, const ScanResults& results, const std::string& trash) {
    const FolderNode* folder = results.root ? deepestFolderAt(*results.root, trash) : nullptr;
    if (folder == nullptr) {
        return;
    }
    const std::string folderPath = folder->path();
    const std::string inside = insideOf(folderPath);
    // True when nothing but the trash's own name follows the folder's path. With the folder
    // "/home/u", a trash at "/home/u/.Trash" counts, while "/home/u/.local/share/Trash" has
    // further separators and is left alone.
    const bool holdsTrash =
        trash.starts_with(inside) && trash.find_first_of("/\\", inside.size()) == std::string::npos;
    if (trash == folderPath || holdsTrash) {
        // The size kind makes no difference here: the finished scan is fitted in by path and
        // place, and the progress window shows no size for a rescan.
        startBranchScan(actions, entryOf(*folder, SizeKind::Apparent));
    }
}

} // namespace

ShownEntry entryOf(const FolderNode& folder, SizeKind sizes) {
    return {placeOf(folder), folder.path(), ItemType::Folder, sizeOf(folder, sizes), folder.fileCount};
}

ShownEntry entryOf(const FolderNode& folder, const FileRecord& file, SizeKind sizes) {
    return {placeOf(folder, file.name), pathOfFile(folder, file.name), ItemType::File, sizeOf(file, sizes),
            1};
}

std::optional<ShownEntry> entryOfFile(const FolderNode& root, const LargeFileEntry& file, SizeKind sizes) {
    const FolderNode* folder = deepestFolderAt(root, file.path);
    if (folder == nullptr) {
        return std::nullopt;
    }
    const std::string inside = insideOf(folder->path());
    // Fails when the path is the folder's own, which leaves no file name to look up.
    if (!file.path.starts_with(inside)) {
        return std::nullopt;
    }
    // What follows the folder's path is looked up among its own files: for "/data/a/b.txt" in the
    // folder "/data/a" that is "b.txt".
    const auto at = fileNamed(folder->files, std::string_view(file.path).substr(inside.size()));
    return at ? std::optional(entryOf(*folder, folder->files.at(*at), sizes)) : std::nullopt;
}

// Walks down from the root, one matching child per round, until no child's path is `path` or lies
// above it. For "/data/a/b.txt" under the root "/data" it enters "a" and stops there if "a" has no
// folder "b.txt".
const FolderNode* deepestFolderAt(const FolderNode& root, const std::string& path) {
    if (path != root.name && !path.starts_with(insideOf(root.name))) {
        return nullptr;
    }
    const FolderNode* folder = &root;
    std::string folderPath = root.name;
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (const auto& child : folder->children) {
            std::string childPath = folderPath;
            appendPathComponent(childPath, child->name);
            // Compared with the separator added, so that the folder "/data/a" does not claim
            // "/data/ab/c".
            if (path == childPath || path.starts_with(insideOf(childPath))) {
                folder = child.get();
                folderPath = std::move(childPath);
                deeper = true;
                break;
            }
        }
    }
    return folder;
}

std::string describeEntry(const ShownEntry& entry) {
    // Appended piece by piece: GCC 12 warns wrongly of overlapping copies in
    // a chain of additions that starts with a literal.
    std::string text = "\"";
    text.append(lastName(entry)).append("\" (").append(formatSize(entry.size));
    if (entry.type == ItemType::Folder) {
        text.append(", ").append(std::to_string(entry.files)).append(entry.files == 1 ? " file" : " files");
    }
    return text.append(")");
}

MenuFacts lookForMenu(const ItemActions& actions, const ShownEntry& entry) {
    MenuFacts facts{entry.path, {}, {}};
    const ItemLookup lookup = lookAtItem(entry.path, entry.type);
    // An item that was not found must come with a reason in `why`: an empty text is taken to mean
    // that `lookup.item` can be dereferenced below.
    facts.refused = lookup.item ? whyProtected(*lookup.item, actions.findProtectedPlaces()) : lookup.why;
    if (!facts.refused.empty()) {
        // The reason stands alone as a tooltip, hence the capital; askToRemove puts it after a
        // colon and leaves it as it is. The cast to unsigned char is needed because toupper is
        // undefined for negative values other than EOF.
        facts.refused[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(facts.refused[0])));
    } else {
        facts.trash = trashFor(*lookup.item, actions.environment);
    }
    return facts;
}

void askToRemove(ItemActions& actions, const ShownEntry& entry, Removal removal) {
    // The item is looked at anew here, so the facts kept for the menu are dropped and the next
    // menu looks them up again.
    actions.menuFacts.reset();
    const ItemLookup lookup = lookAtItem(entry.path, entry.type);
    const std::string refused =
        lookup.item ? whyProtected(*lookup.item, actions.findProtectedPlaces()) : lookup.why;
    if (!refused.empty()) {
        actions.report = RemovalReport{"Nothing removed", describeEntry(entry) + ": " + refused, {}};
        return;
    }
    // The item as looked up now travels with the request, and the worker hands this same item to
    // the removal.
    RemovalRequest request{removal, entry, *lookup.item, {}};
    if (removal == Removal::ToTrash) {
        request.trash = trashFor(*lookup.item, actions.environment);
    }
    actions.confirming = std::move(request);
}

void confirmRemoval(ItemActions& actions) {
    // Work that has finished but is not yet collected also blocks a new removal, since its
    // handover still has to be read.
    if (!actions.confirming || itemWorkRunning(actions)) {
        return;
    }
    actions.running = std::move(actions.confirming);
    // Moving from an optional leaves it engaged, so without the reset the confirmation would still
    // count as open.
    actions.confirming.reset();
    actions.handover = std::make_shared<RemovalHandover>();
    // The worker gets copies of all it needs and shares only the handover, so it never touches
    // `actions`, which belongs to the UI thread. The protected places are looked up here, before
    // the thread starts.
    actions.worker = std::jthread([request = *actions.running, handover = actions.handover,
                                   places = actions.findProtectedPlaces(), environment = actions.environment,
                                   news = actions.hasNews](std::stop_token stop) {
        auto lastNews = std::chrono::steady_clock::now();
        const RemovalProgress progress = [&](std::uint64_t entries) {
            handover->entriesRemoved = entries;
            // The count is stored for every call, the wake-up is limited. With calls 30, 60 and
            // 120 ms after the start only the third wakes the window, and the next wake-up comes
            // at 220 ms at the earliest.
            if (news && std::chrono::steady_clock::now() - lastNews >= progressInterval) {
                lastNews = std::chrono::steady_clock::now();
                news();
            }
        };
        RemovalOutcome outcome;
        try {
            outcome = request.removal == Removal::ToTrash
                          ? moveToTrash(request.item, places, environment, std::chrono::system_clock::now())
                          : deletePermanently(request.item, places, stop, progress);
        } catch (const std::exception& error) {
            // An exception that left the thread's function would end the program, so it becomes a
            // refusal the user can read.
            outcome.refused = std::string("an unexpected error stopped it: ") + error.what();
        }
        {
            std::lock_guard lock(handover->mutex);
            handover->outcome = std::move(outcome);
        }
        // Comes after the outcome is stored and the lock released, so a UI thread woken by it
        // finds the outcome.
        if (news) {
            news();
        }
    });
}

// Only deletePermanently is given the stop token, so a move to the trash runs to its end
// regardless.
void stopRemoval(ItemActions& actions) {
    actions.worker.request_stop();
}

void rescanFolder(ItemActions& actions, const ShownEntry& entry) {
    actions.menuFacts.reset();
    if (entry.type == ItemType::Folder && !itemWorkRunning(actions)) {
        startBranchScan(actions, entry);
    }
}

// Stays true after the worker or the branch scan has finished, until collectItemWork clears the
// field.
bool itemWorkRunning(const ItemActions& actions) {
    return actions.running.has_value() || actions.rescanning.has_value();
}

void stopItemWork(ItemActions& actions) {
    actions.worker.request_stop();
    // Joining a thread that was never started or is already joined would throw.
    if (actions.worker.joinable()) {
        actions.worker.join();
    }
    actions.branchScan.stopScan();
}

bool collectItemWork(ItemActions& actions, ScanState& scan) {
    bool changed = false;
    if (actions.running) {
        std::optional<RemovalOutcome> outcome;
        {
            std::lock_guard lock(actions.handover->mutex);
            outcome = std::move(actions.handover->outcome);
        }
        if (outcome) {
            // The outcome is the last thing the worker stores before its final wake-up, so this
            // wait is short.
            actions.worker.join();
            // Taken out before `running` is cleared, because the report and the edits below still
            // need the request.
            const RemovalRequest request = std::move(*actions.running);
            actions.running.reset();
            actions.handover.reset();
            reportProblems(actions, request, *outcome);
            changed = outcome->refused.empty();
            // While a whole scan runs, the published results are left alone.
            if (outcome->gone && !scan.scanning) {
                if (auto edited = withoutItem(*scan.results(), request.entry.place)) {
                    scan.publishEdited(std::move(*edited));
                }
                if (request.removal == Removal::ToTrash) {
                    // Asks for the results again, as the edit just published has replaced the ones
                    // without this change.
                    rescanTrashInTree(actions, *scan.results(), request.trash.folder);
                }
            } else if (changed && request.entry.type == ItemType::Folder && !scan.scanning) {
                // Part of it went: only a scan can tell what is left.
                startBranchScan(actions, request.entry);
            }
        }
    }
    if (actions.rescanning && !actions.branchScan.scanning) {
        actions.branchScan.stopScan();
        const ShownEntry folder = std::move(*actions.rescanning);
        actions.rescanning.reset();
        const std::shared_ptr<const ScanResults> branch = actions.branchScan.results();
        // A folder gone meanwhile leaves the tree rather than stay as an unreadable one.
        const bool gone =
            lookAtItem(folder.path, ItemType::Folder).item == std::nullopt && folder.place.folders.size() > 1;
        std::optional<ScanResults> edited;
        if (!scan.scanning) {
            // A vanished folder is cut out, a scanned one replaces its old branch, and a scan that
            // brought no root leaves the tree as it is.
            edited = gone           ? withoutItem(*scan.results(), folder.place)
                     : branch->root ? withBranch(*scan.results(), folder.place.folders, *branch)
                                    : std::nullopt;
        }
        if (edited) {
            scan.publishEdited(std::move(*edited));
            changed = true;
        }
        actions.branchScan.resetResults();
    }
    return changed;
}
