/*
 * Checks the rules by which a cleaner decides to keep an entry: how recent use is judged from
 * three times, which reason wins when several apply, and how kept entries are tallied. The tests
 * work on hand-built facts and a fixed value of the clock, so the outcome does not depend on files
 * or on when they run. The time and priority tests start from an entry that is old by all three
 * times and change just what a case needs.
 */
#include "platform/linux/junk_rules.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

const Clock::time_point now = Clock::time_point(1'700'000'000s);
const Clock::time_point longAgo = now - 30 * 24h;

// Identity {8, 42} is also the one the priority test lists as in use, so an entry made here must
// get another identity there before a later rule can decide.
EntryFacts oldEntry(uid_t owner = 1000) {
    return {
        .identity = {8, 42}, .owner = owner, .accessed = longAgo, .modified = longAgo, .changed = longAgo};
}

TEST(JunkRulesTest, AnyOfTheThreeTimesWithinADayMakesAnEntryRecent) {
    struct Case {
        const char* what;
        Clock::time_point accessed, modified, changed;
        bool recent;
    };
    // The limit itself is outside the window: exactly 24 hours ago is not recent, one nanosecond
    // less is. A time ahead of the clock counts as recent.
    const Case cases[] = {
        {"all long ago", longAgo, longAgo, longAgo, false},
        {"accessed an hour ago", now - 1h, longAgo, longAgo, true},
        {"modified a second ago", longAgo, now - 1s, longAgo, true},
        {"changed 23 hours ago", longAgo, longAgo, now - 23h, true},
        {"changed just under a day ago", longAgo, longAgo, now - 24h + 1ns, true},
        {"all exactly a day ago", now - 24h, now - 24h, now - 24h, false},
        {"all 25 hours ago", now - 25h, now - 25h, now - 25h, false},
        {"modified in the future", longAgo, now + 1h, longAgo, true},
    };
    for (const Case& c : cases) {
        EntryFacts entry = oldEntry();
        entry.accessed = c.accessed;
        entry.modified = c.modified;
        entry.changed = c.changed;
        EXPECT_EQ(usedRecently(entry, now), c.recent) << c.what;
    }
}

TEST(JunkRulesTest, InUseComesFirstThenOwnershipThenAge) {
    CleaningContext context{.inUse = {{8, 42}}, .now = now};
    EntryFacts inUseRecentOthers = oldEntry(2000);
    inUseRecentOthers.modified = now;
    EXPECT_EQ(keepReason(inUseRecentOthers, {1000, context}), KeepReason::InUse);

    // Inode 43 is not in the in-use set, so the next rules decide: user 1000 is stopped by
    // ownership, while user 0 passes it and is stopped by age.
    EntryFacts othersRecent = inUseRecentOthers;
    othersRecent.identity = {8, 43};
    EXPECT_EQ(keepReason(othersRecent, {1000, context}), KeepReason::OthersOwn);
    EXPECT_EQ(keepReason(othersRecent, {0, context}), KeepReason::Recent) << "root may delete anyone's";

    EntryFacts othersOld = oldEntry(2000);
    othersOld.identity = {8, 44};
    EXPECT_EQ(keepReason(othersOld, {0, context}), KeepReason::None);
    EXPECT_EQ(keepReason(othersOld, {1000, context}), KeepReason::OthersOwn);

    EntryFacts ownOld = oldEntry(1000);
    ownOld.identity = {9, 42}; // the same inode number on another device is another file
    EXPECT_EQ(keepReason(ownOld, {1000, context}), KeepReason::None);
}

TEST(JunkRulesTest, KeptEntriesAreCountedByReasonAndKind) {
    KeptEntries kept;
    countKept(kept, KeepReason::InUse, false);
    countKept(kept, KeepReason::InUse, false);
    countKept(kept, KeepReason::InUse, true);
    countKept(kept, KeepReason::OthersOwn, true);
    countKept(kept, KeepReason::Recent, false);
    // A reason of None must leave the counters unchanged.
    countKept(kept, KeepReason::None, false);
    EXPECT_EQ(kept, (KeptEntries{.filesInUse = 2, .foldersInUse = 1, .recent = 1, .othersOwn = 1}));
}

} // namespace
