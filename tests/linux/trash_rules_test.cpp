/*
 * Tests the rules for moving a file to the trash as plain functions of their arguments, so no real
 * trash folder is needed. They decide which trash folder to use, what name the entry gets there,
 * which path is recorded and how the record is written. The record's text contains the
 * percent-encoded path, so the encoding cases bear on it too. Facts about the file system are
 * passed in as values, which lets each case set up a situation such as a read-only disk.
 */
#include "platform/linux/trash_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(TrashRulesTest, PathsKeepUnreservedCharactersAndEncodeEveryOtherByte) {
    struct Case {
        std::string path;
        std::string encoded;
    };
    // Encoding works byte by byte with upper-case hex digits: the two bytes of an accented e
    // become %C3%A9. Slashes stay as they are, and a percent sign becomes %25 so that decoding
    // gives the same path back. A newline becomes %0A, which keeps the path on one line of the
    // record.
    const Case cases[] = {
        {"/home/ann/report.txt", "/home/ann/report.txt"},
        {"/home/ann/My File.txt", "/home/ann/My%20File.txt"},
        {"/x/-_.!~*'()", "/x/-_.!~*'()"},
        {"/x/a#b?c&d=e;f:g@h+i$j,k", "/x/a%23b%3Fc%26d%3De%3Bf%3Ag%40h%2Bi%24j%2Ck"},
        {"/x/100%", "/x/100%25"},
        {"/x/\"<>[]{}|\\^`", "/x/%22%3C%3E%5B%5D%7B%7D%7C%5C%5E%60"},
        {"/x/caf\xC3\xA9", "/x/caf%C3%A9"},
        // A name that is not UTF-8 keeps its bytes.
        {"/x/\xFF\x80\x01", "/x/%FF%80%01"},
        {"relative/name\n", "relative/name%0A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(percentEncodedPath(c.path), c.encoded) << c.path;
    }
}

TEST(TrashRulesTest, TheRecordHoldsTheEncodedPathAndTheLocalDeletionTime) {
    std::tm when{};
    // std::tm counts years from 1900 and months from 0, so month 2 must be written as 03. The
    // single digits check the padding with zeros.
    when.tm_year = 2026 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 7;
    when.tm_min = 8;
    when.tm_sec = 9;
    EXPECT_EQ(trashInfoText("/home/ann/a b.txt", when),
              "[Trash Info]\nPath=/home/ann/a%20b.txt\nDeletionDate=2026-03-05T07:08:09\n");
    // December is month 11 here and must come out as 12; the year is still the one set above.
    when.tm_mon = 11;
    when.tm_mday = 31;
    when.tm_hour = 23;
    when.tm_min = 59;
    when.tm_sec = 59;
    EXPECT_EQ(trashInfoText("docs/x", when), "[Trash Info]\nPath=docs/x\nDeletionDate=2026-12-31T23:59:59\n");
}

TEST(TrashRulesTest, EachAttemptGivesAnotherNameThatStillFitsWithItsRecord) {
    const std::string longName(250, 'x');
    // 244 bytes, then a two-byte character that would straddle the cut.
    const std::string longUtf8 = std::string(244, 'y') + "\xC3\xA9";
    struct Case {
        std::string name;
        unsigned attempt;
        std::string expected;
    };
    // A name may take 245 bytes, which leaves 10 of 255 for ".trashinfo". Attempt 12 adds the
    // three bytes ".12", so 242 bytes of the long name remain. The first attempt on the UTF-8 name
    // would cut between the two bytes of its last character, so it stops at 244.
    const Case cases[] = {
        {"a.txt", 1, "a.txt"},
        {"a.txt", 2, "a.txt.2"},
        {"a.txt", 17, "a.txt.17"},
        {"folder", 3, "folder.3"},
        {longName, 1, std::string(245, 'x')},
        {longName, 12, std::string(242, 'x') + ".12"},
        {longUtf8, 1, std::string(244, 'y')},
        {longUtf8, 2, std::string(243, 'y') + ".2"},
    };
    for (const Case& c : cases) {
        const std::string name = trashEntryName(c.name, c.attempt);
        EXPECT_EQ(name, c.expected) << c.name.size() << " bytes, attempt " << c.attempt;
        // The record is named after the entry, so the entry's name must leave room for the longer
        // of the two.
        EXPECT_LE(name.size() + std::string(".trashinfo").size(), 255u);
    }
}

TEST(TrashRulesTest, TheHomeTrashComesFirstThenTheSharedTrashWhenSafeThenTheUsersOwn) {
    using enum TrashFolderState;
    // Unchanged, these facts lead to the user's own trash in the top folder: Missing means that
    // the folder can still be made, while Unusable rules it out.
    const TrashFacts base{.readOnly = false,
                          .onHomeTrashFileSystem = false,
                          .homeTrash = "/home/ann/.local/share/Trash",
                          .topFolder = "/mnt/usb",
                          .sharedTrashSafe = false,
                          .sharedUserFolder = Unusable,
                          .ownTrash = Missing,
                          .uid = 1000};
    struct Case {
        const char* what;
        TrashFacts facts;
        TrashKind kind;
        std::string folder;
    };
    const std::string rootFolder = "/";
    // Changes a copy of the base facts, so each case states only what sets it apart and cannot
    // affect the next.
    const auto with = [&](auto change) {
        TrashFacts facts = base;
        change(facts);
        return facts;
    };
    // The order matters, as the checks after the loop pick cases 6 and 7 by index. With uid 1000
    // the shared trash gives .Trash/1000 and the user's own gives .Trash-1000; at the root the
    // path must not begin with two slashes.
    const Case cases[] = {
        {"on the home trash's file system", with([](TrashFacts& f) {
             // The shared trash is made fit as well, to show that the home trash still goes first.
             f.onHomeTrashFileSystem = true;
             f.sharedTrashSafe = true;
             f.sharedUserFolder = Usable;
         }),
         TrashKind::Home, "/home/ann/.local/share/Trash"},
        {"shared trash, user folder there", with([](TrashFacts& f) {
             f.sharedTrashSafe = true;
             f.sharedUserFolder = Usable;
         }),
         TrashKind::SharedTop, "/mnt/usb/.Trash/1000"},
        {"shared trash, user folder to make", with([](TrashFacts& f) {
             f.sharedTrashSafe = true;
             f.sharedUserFolder = Missing;
         }),
         TrashKind::SharedTop, "/mnt/usb/.Trash/1000"},
        {"shared trash, user folder not fit", with([](TrashFacts& f) {
             f.sharedTrashSafe = true;
             f.sharedUserFolder = Unusable;
             f.ownTrash = Usable;
         }),
         TrashKind::OwnTop, "/mnt/usb/.Trash-1000"},
        {"shared trash not safe", with([](TrashFacts& f) { f.sharedUserFolder = Usable; }), TrashKind::OwnTop,
         "/mnt/usb/.Trash-1000"},
        {"at the root", with([&](TrashFacts& f) { f.topFolder = rootFolder; }), TrashKind::OwnTop,
         "/.Trash-1000"},
        {"nothing fit", with([](TrashFacts& f) { f.ownTrash = Unusable; }), TrashKind::None, ""},
        {"read-only", with([](TrashFacts& f) {
             f.readOnly = true;
             // Even the home trash must not be chosen when the file system is read-only.
             f.onHomeTrashFileSystem = true;
         }),
         TrashKind::None, ""},
    };
    for (const Case& c : cases) {
        const TrashChoice choice = chooseTrash(c.facts);
        EXPECT_EQ(choice.kind, c.kind) << c.what;
        EXPECT_EQ(choice.folder, c.folder) << c.what;
        // A reason is given exactly when no trash was chosen.
        EXPECT_EQ(choice.why.empty(), c.kind != TrashKind::None) << c.what;
    }
    EXPECT_EQ(chooseTrash(cases[6].facts).why,
              "No trash on this file system (/mnt/usb): it can only be deleted permanently");
    EXPECT_NE(chooseTrash(cases[7].facts).why.find("read-only"), std::string::npos);
}

TEST(TrashRulesTest, ATopFolderTrashRecordsPathsFromTheTopFolder) {
    struct Case {
        std::string path;
        TrashKind kind;
        std::string top;
        std::string recorded;
    };
    // The top folder and the slash after it are removed, except for the home trash, which records
    // the whole path. For the top folder "/" that slash is the folder itself, so /srv/a becomes
    // srv/a. /mnt/usbstick/a starts with the text /mnt/usb, but no slash follows it, so it does
    // not count as being below.
    const Case cases[] = {
        {"/mnt/usb/docs/a.txt", TrashKind::Home, "/mnt/usb", "/mnt/usb/docs/a.txt"},
        {"/mnt/usb/docs/a.txt", TrashKind::OwnTop, "/mnt/usb", "docs/a.txt"},
        {"/mnt/usb/a", TrashKind::SharedTop, "/mnt/usb", "a"},
        {"/srv/a", TrashKind::OwnTop, "/", "srv/a"},
        // Not below the top folder as spelt: recorded whole.
        {"/mnt/usbstick/a", TrashKind::OwnTop, "/mnt/usb", "/mnt/usbstick/a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recordedPath(c.path, c.kind, c.top), c.recorded) << c.path;
    }
}

} // namespace
