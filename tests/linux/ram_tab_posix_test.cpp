// The Ram tab's words for what the Linux trim does.
#include "ram_tab_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST_F(RamTabTest, TheExplanationSaysWhatTheLinuxTrimDoesInThreeParagraphs) {
    ui.frame(app);
    const std::string& text = ui.text();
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

} // namespace
