#include "scan/hard_links.h"

#include "scan/largest_files.h"
#include "scan/totals.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>
#include <utility>

bool HardLinks::claim(const FileName& file) {
    const std::lock_guard lock(mutex);
    if ((records.size() + 1) * 2 > slots.size()) {
        grow();
    }
    std::uint32_t& slot = slots[slotOf(file.identity)];
    const auto countedAtOnce = [](const FileName& name) { return name.size <= largeFileThreshold; };
    if (slot == 0) {
        records.push_back(file);
        slot = static_cast<std::uint32_t>(records.size());
        return countedAtOnce(file);
    }
    if (countedAtOnce(records[slot - 1])) {
        takenBack.push_back(slot - 1);
    }
    return false;
}

void HardLinks::forEachTakenBack(const std::function<void(const FileName&)>& visit) const {
    std::vector<std::size_t> numbers = takenBack; // a third name marks the first again
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (const std::size_t number : numbers) {
        visit(records[number]);
    }
}

// The slot holding `identity`, or the empty one where it goes.
std::size_t HardLinks::slotOf(const FileIdentity& identity) const {
    const std::size_t mask = slots.size() - 1;
    const std::size_t home = mask & FileIdentityHash{}(identity);
    for (std::size_t slot = home;; slot = (slot + 1) & mask) {
        if (slots[slot] == 0 || records[slots[slot] - 1].identity == identity) {
            return slot;
        }
    }
}

void HardLinks::grow() {
    std::vector<std::uint32_t> old(slots.empty() ? 1024 : slots.size() * 2, 0);
    old.swap(slots);
    for (const std::uint32_t number : old) {
        if (number != 0) {
            slots[slotOf(records[number - 1].identity)] = number;
        }
    }
}

namespace {

// The folders `from` and every folder above them, each with its depth (the
// root's is 0), found by going up from each until a folder already known.
// Deepest first.
std::vector<std::pair<std::size_t, FolderNode*>> withFoldersAbove(const std::vector<FolderNode*>& from) {
    std::unordered_map<const FolderNode*, std::size_t> depths;
    std::vector<std::pair<std::size_t, FolderNode*>> folders;
    std::vector<FolderNode*> path;
    for (FolderNode* start : from) {
        FolderNode* folder = start;
        for (; folder != nullptr && !depths.contains(folder); folder = folder->parent) {
            path.push_back(folder);
        }
        std::size_t depth = folder != nullptr ? depths.at(folder) + 1 : 0;
        for (auto step = path.rbegin(); step != path.rend(); ++step, ++depth) {
            depths.emplace(*step, depth);
            folders.emplace_back(depth, *step);
        }
        path.clear();
    }
    std::sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return folders;
}

struct Totals {
    std::uint64_t totalSize = 0;
    std::uint64_t allocatedSize = 0;
    std::uint64_t fileCount = 0;
    std::array<std::uint64_t, categoryCount> categorySize{};
};

// What counting the linked files does to one folder's own totals, and so to
// every folder's above it. What is taken back is kept apart from what is
// added, so that each can saturate.
struct Change {
    Totals added;
    Totals takenBack;

    void add(const FileName& file, LinkedCount count) {
        Totals& totals = count == LinkedCount::Counted ? added : takenBack;
        addTotals(totals, Totals{file.size, file.allocated, 1, {}});
        auto& bytes = totals.categorySize[static_cast<std::size_t>(file.category)];
        bytes = addSaturating(bytes, file.size);
    }

    void applyTo(FolderNode& folder) const {
        folder.totalSize =
            addSaturating(takeBackSaturating(folder.totalSize, takenBack.totalSize), added.totalSize);
        folder.allocatedSize = addSaturating(
            takeBackSaturating(folder.allocatedSize, takenBack.allocatedSize), added.allocatedSize);
        folder.fileCount =
            addSaturating(takeBackSaturating(folder.fileCount, takenBack.fileCount), added.fileCount);
        for (int i = 0; i < categoryCount; ++i) {
            folder.categorySize[i] = addSaturating(
                takeBackSaturating(folder.categorySize[i], takenBack.categorySize[i]), added.categorySize[i]);
        }
    }

    void addBelow(const Change& below) {
        addTotals(added, below.added);
        addTotals(takenBack, below.takenBack);
    }
};

// Applies each folder's change to it and to every folder above it, visiting
// each of those folders once.
void carryUp(std::unordered_map<FolderNode*, Change>& changes) {
    std::vector<FolderNode*> changed;
    for (const auto& [folder, change] : changes) {
        changed.push_back(folder);
    }
    const auto folders = withFoldersAbove(changed);
    for (const auto& [depth, folder] : folders) {
        changes.try_emplace(folder);
    }
    for (const auto& [depth, folder] : folders) {
        const Change& change = changes.at(folder);
        change.applyTo(*folder);
        if (folder->parent != nullptr) {
            changes.at(folder->parent).addBelow(change);
        }
    }
}

// Orders the names as a sequential walk meets them, without going over the
// whole tree: only the folders that hold them, the subfolders listed just
// after them, and the folders above. A walk goes into a folder and comes out
// of it; numbering both moments in walk order, a name listed before its
// folder's subfolder k comes just before the walk goes into that subfolder,
// and one listed after all of them just before it comes out of its own folder.
void sortInWalkOrder(std::vector<LinkedName>& linked) {
    std::vector<FolderNode*> marks;
    for (const LinkedName& file : linked) {
        marks.push_back(file.folder);
        if (file.foldersBefore < file.folder->children.size()) {
            marks.push_back(file.folder->children[file.foldersBefore].get());
        }
    }
    const auto folders = withFoldersAbove(marks);
    std::unordered_set<const FolderNode*> marked;
    for (const auto& [depth, folder] : folders) {
        marked.insert(folder);
    }
    std::unordered_map<const FolderNode*, std::size_t> goesIn;
    std::unordered_map<const FolderNode*, std::size_t> comesOut;
    std::size_t moment = 0;
    struct Visit {
        const FolderNode* folder;
        std::size_t nextChild;
    };
    const FolderNode* root = folders.back().second;
    goesIn[root] = moment++;
    std::vector<Visit> path{{root, 0}};
    while (!path.empty()) {
        Visit& visit = path.back();
        const auto& children = visit.folder->children;
        while (visit.nextChild < children.size() && !marked.contains(children[visit.nextChild].get())) {
            ++visit.nextChild;
        }
        if (visit.nextChild < children.size()) {
            const FolderNode* child = children[visit.nextChild++].get();
            goesIn[child] = moment++;
            path.push_back({child, 0});
        } else {
            comesOut[visit.folder] = moment++;
            path.pop_back();
        }
    }
    const auto keyOf = [&](const LinkedName& file) {
        const std::size_t anchor = file.foldersBefore < file.folder->children.size()
                                       ? goesIn.at(file.folder->children[file.foldersBefore].get())
                                       : comesOut.at(file.folder);
        return std::make_pair(anchor, file.position);
    };
    std::sort(linked.begin(), linked.end(),
              [&keyOf](const LinkedName& a, const LinkedName& b) { return keyOf(a) < keyOf(b); });
}

} // namespace

void countHardLinks(std::vector<LinkedName> linked, const HardLinks& links,
                    const std::function<void(const LinkedName&, LinkedCount)>& alsoCount) {
    std::unordered_map<FolderNode*, Change> changes;
    links.forEachTakenBack([&](const FileName& first) {
        // Not large, so its name is never needed.
        LinkedName& name = linked.emplace_back(LinkedName{first, {}});
        changes[name.folder].add(name, LinkedCount::TakenBack);
        alsoCount(name, LinkedCount::TakenBack);
    });
    if (linked.empty()) {
        return;
    }
    sortInWalkOrder(linked);
    std::unordered_set<FileIdentity, FileIdentityHash> counted;
    for (const LinkedName& file : linked) {
        if (counted.insert(file.identity).second) {
            changes[file.folder].add(file, LinkedCount::Counted);
            alsoCount(file, LinkedCount::Counted);
        }
    }
    carryUp(changes);
}
