// The Ram tab's words for what the Linux trim does.
#include "ram_tab_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST_F(RamTabTest, TheExplanationSaysWhatTheLinuxTrimDoesInThreeParagraphs) {
    ui.frame(app);
    const std::string& text = ui.text();
    // The positions found here are compared below, so the test fixes the order of the passages as
    // well as their wording.
    const auto trim =
        text.find("Clean Ram asks the Linux kernel to page out the memory of every running process");
    const auto rights =
        text.find("only to a user with the CAP_SYS_NICE capability, such as root; run by a plain");
    const auto drawbacks = text.find("While this process causes absolutely no physical or hardware damage");
    const auto advice = text.find("Therefore, it is best used as a manual \"emergency button\"");
    const auto funFact = text.find("Fun Fact:");
    ASSERT_NE(trim, std::string::npos) << text;
    EXPECT_LT(trim, rights);
    EXPECT_LT(rights, drawbacks);
    EXPECT_LT(drawbacks, advice);
    EXPECT_LT(advice, funFact);
    for (const char* windowsWord : {"EmptyWorkingSet", "Pagefile", "Windows"}) {
        EXPECT_FALSE(ui.showsText(windowsWord)) << windowsWord;
    }
}

TEST_F(RamTabTest, AsRootTheConfirmationSaysEveryProcessOnTheMachineWillBePagedOut) {
    struct Case {
        bool root;
        const char* says;
        const char* never;
    };
    // The phrase each row forbids is the beginning of the other row's message, so a dialog that
    // showed both texts would fail in either case.
    const Case cases[] = {
        {true, "Quarvel runs as root: Clean Ram will page out the memory of every process on the machine.",
         "Run by a plain user, it can page out"},
        {false, "Run by a plain user, it can page out at most Quarvel's own memory", "Quarvel runs as root"},
    };
    for (const Case& c : cases) {
        // Set before the frame and the dialog are drawn, so both wordings are tested whoever runs
        // the test.
        privileged = c.root;
        ui.frame(app);
        openConfirmation();
        EXPECT_TRUE(ui.showsText(c.says)) << c.root << "\n" << ui.text();
        EXPECT_FALSE(ui.showsText(c.never)) << c.root;
        EXPECT_EQ(ui.showsText("every process on the machine"), c.root);
        // Cancelling ends this case without a trim and leaves the next one to open its own dialog.
        ui.clickItem(app, "Cancel");
        ui.frame(app);
    }
    // Showing and cancelling the confirmation twice must not have trimmed a single process.
    EXPECT_TRUE(trimmedSoFar().empty());
}

} // namespace
