// The Ram tab's words for what the Windows trim does, as they stand.
#include "ram_tab_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST_F(RamTabTest, TheExplanationSaysWhatEmptyWorkingSetDoesInThreeParagraphs) {
    ui.frame(app);
    const std::string& text = ui.text();
    // Each phrase opens a part of the text, and comparing the positions checks their order. A
    // middle phrase that is missing gives npos, the largest value, which cannot be less than the
    // position after it.
    const auto trim =
        text.find("RAM cleaning utilities use the Windows API (EmptyWorkingSet) to force background");
    const auto drawbacks = text.find("While this process causes absolutely no physical or hardware damage");
    const auto advice = text.find("Therefore, it is best used as a manual \"emergency button\"");
    const auto funFact = text.find("Fun Fact:");
    const auto windows = text.find("Windows already performs RAM cleanup; we just trigger it to do so");
    ASSERT_NE(trim, std::string::npos) << text;
    EXPECT_LT(trim, drawbacks);
    EXPECT_LT(drawbacks, advice);
    EXPECT_LT(advice, funFact);
    EXPECT_LT(funFact, windows);
    // Pins the length in bytes, so a change to the wording that alters it needs this number
    // changed too.
    EXPECT_EQ(std::string(memoryTrimExplanation()).size(), 701u);
}

TEST_F(RamTabTest, ElevatedTheConfirmationSaysEveryProcessOnTheMachineWillBeEmptied) {
    struct Case {
        bool elevated;
        const char* says;
        // Words that belong to the other case and must not appear in this one.
        const char* never;
    };
    const Case cases[] = {
        {true, "Clean Ram will empty the working set (EmptyWorkingSet) of every process on the machine.",
         "under your account"},
        {false, "of the processes that run under your account.", "Quarvel runs as administrator"},
    };
    for (const Case& c : cases) {
        // Set before the frame is drawn, so the confirmation opened next is worded for this case.
        privileged = c.elevated;
        ui.frame(app);
        openConfirmation();
        EXPECT_TRUE(ui.showsText(c.says)) << c.elevated << "\n" << ui.text();
        EXPECT_FALSE(ui.showsText(c.never)) << c.elevated;
        EXPECT_EQ(ui.showsText("every process on the machine"), c.elevated);
        // Cancelling and drawing another frame clears the confirmation before the next case, and
        // leaves nothing trimmed for the final check.
        ui.clickItem(app, "Cancel");
        ui.frame(app);
    }
    EXPECT_TRUE(trimmedSoFar().empty());
}

} // namespace
