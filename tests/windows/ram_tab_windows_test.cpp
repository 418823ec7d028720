// The Ram tab's words for what the Windows trim does, as they stand.
#include "ram_tab_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST_F(RamTabTest, TheExplanationSaysWhatEmptyWorkingSetDoesInThreeParagraphs) {
    ui.frame(app);
    const std::string& text = ui.text();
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
    EXPECT_EQ(std::string(memoryTrimExplanation()).size(), 701u);
}

} // namespace
