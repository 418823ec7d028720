#include "platform/linux/junk_rules.h"

bool usedRecently(const EntryFacts& entry, std::chrono::system_clock::time_point now) {
    const auto limit = now - maxIdleTime;
    return entry.accessed > limit || entry.modified > limit || entry.changed > limit;
}

KeepReason keepReason(const EntryFacts& entry, const CleaningRules& rules) {
    if (rules.context.inUse.contains(entry.identity)) {
        return KeepReason::InUse;
    }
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
    }
}
