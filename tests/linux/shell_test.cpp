#include "platform/shell.h"
#include "stand_in_helpers.h"
#include "unprivileged.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <system_error>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Call = std::vector<std::string>;
using Calls = std::vector<Call>;

// Paths a shell would split, expand or run, each with the command it would
// run writing a marker into the helpers' folder.
std::vector<std::string> awkwardPaths(const std::string& marker) {
    return {
        "/data/My Folder",
        "/data/it's \"quoted\"",
        "/data/$(touch " + marker + ")",
        "/data/`touch " + marker + "`",
        "/data/a; touch " + marker,
        "/data/line\nbreak",
        "/data/-rf",
    };
}

// The arguments expected by gdbus, without the program's name. It parses each method parameter as
// text, so the URI stands in single quotes inside an array, and the last argument is two quote
// characters rather than nothing. A bare single quote in the URI would end the string early.
Call showItems(const std::string& uri) {
    return {"call",
            "--session",
            "--dest",
            "org.freedesktop.FileManager1",
            "--object-path",
            "/org/freedesktop/FileManager1",
            "--method",
            "org.freedesktop.FileManager1.ShowItems",
            "['" + uri + "']",
            "\"\""};
}

TEST(ShellTest, OpenFolderHandsEachPathToXdgOpenAsOneArgument) {
    StandInHelpers helpers;
    helpers.install("xdg-open");
    // The marker lies beside the calls folder, not in it, so clearing the calls between paths
    // cannot remove the evidence.
    const std::string marker = helpers.folder() + "/ran";
    for (const std::string& path : awkwardPaths(marker)) {
        openFolderInExplorer(path);
        // Exactly one call with exactly one argument: "/data/My Folder" split at its space would
        // give two arguments and fail.
        EXPECT_EQ(helpers.calls("xdg-open", 1), Calls{{path}}) << path;
        fs::remove_all(helpers.folder() + "/calls");
        fs::create_directory(helpers.folder() + "/calls");
    }
    EXPECT_FALSE(fs::exists(marker)) << "a path ran a command";
}

TEST(ShellTest, ARelativePathArrivesAbsoluteSoALeadingDashIsNoOption) {
    StandInHelpers helpers;
    helpers.install("xdg-open");
    // From a current folder of /home/x the helper must get /home/x/-rf, which starts with a slash
    // and so cannot be read as an option.
    openFolderInExplorer("-rf");
    EXPECT_EQ(helpers.calls("xdg-open", 1), Calls{{(fs::current_path() / "-rf").string()}});
}

TEST(ShellTest, SelectFileAsksTheFileManagerOverDBusWithAnEncodedUri) {
    StandInHelpers helpers;
    helpers.install("gdbus");
    // Installed although it should not be called, so that an unwanted fallback would leave a
    // record.
    helpers.install("xdg-open");
    const std::string marker = helpers.folder() + "/ran";
    selectFileInExplorer("/data/My File's \"x\" $(touch " + marker + ")`b`\n%.txt");
    // The marker goes into the expected URI unencoded, which is right only if its path has nothing
    // but characters that encoding keeps.
    ASSERT_EQ(marker.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/"),
              std::string::npos)
        << "the temporary folder's name would need encoding too";
    // The quote becomes %27, the newline %0A and the percent sign itself %25. The slashes stay, as
    // they separate the folders.
    EXPECT_EQ(helpers.calls("gdbus", 1),
              Calls{showItems("file:///data/My%20File%27s%20%22x%22%20%24%28touch%20" + marker +
                              "%29%60b%60%0A%25.txt")});
    EXPECT_EQ(helpers.calls("xdg-open"), Calls{}) << "the file manager answered, so no fallback";
    EXPECT_FALSE(fs::exists(marker));
}

TEST(ShellTest, SelectFileFallsBackToOpeningTheFilesFolder) {
    struct Case {
        const char* what;
        bool gdbusInstalled;
    };
    for (const Case& c : {Case{"no FileManager1 service", true}, Case{"no gdbus at all", false}}) {
        StandInHelpers helpers;
        if (c.gdbusInstalled) {
            // Exit code 1 plays a gdbus that runs but gets no answer; without the install it
            // cannot even start. Both must lead to the same fallback.
            helpers.install("gdbus", 1);
        }
        helpers.install("xdg-open");
        selectFileInExplorer("/data/some folder/movie $(x).mkv");
        EXPECT_EQ(helpers.calls("xdg-open", 1), Calls{{"/data/some folder"}}) << c.what;
        // An installed gdbus must have been tried, and only once, before xdg-open was given the
        // folder.
        EXPECT_EQ(helpers.calls("gdbus").size(), c.gdbusInstalled ? 1u : 0u) << c.what;
    }
}

// Counts the reports of a hand-off that reached no file manager, which may
// come from the thread that reaps the helper.
class Reports {
  public:
    // The callback keeps a pointer to this object, so the object must outlive each hand-off it was
    // given to; settled() is what waits for them.
    HandOffFailed report() {
        return [this] { count_.fetch_add(1); };
    }
    // The count once every helper has ended and its reaper had time to report.
    int settled() const {
        EXPECT_TRUE(waitUntilNoChildren());
        // A helper can leave the child list before its report has been made. The pause covers that
        // gap and also gives an unwanted second report time to be counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return count_.load();
    }

  private:
    std::atomic<int> count_{0};
};

TEST(ShellTest, MissingHelpersAreReportedAndLeaveNoChild) {
    StandInHelpers helpers; // nothing installed: PATH holds no helper at all
    Reports reports;
    openFolderInExplorer("/data", reports.report());
    selectFileInExplorer("/data/file.txt", reports.report());
    // One report for each call: selecting a file finds neither gdbus nor xdg-open, yet that counts
    // as a single failure.
    EXPECT_EQ(reports.settled(), 2);
}

// xdg-open ends with 0 only when it handed the path on; gdbus when a file
// manager answered. A hand-off that reached none is reported once.
TEST(ShellTest, AHandOffThatReachedNoFileManagerIsReportedOnce) {
    struct Case {
        const char* what;
        bool select;
        std::optional<int> gdbus, xdgOpen; // exit codes; nothing when not installed
        int reports;
    };
    // When gdbus ends with 1 and xdg-open with 4, two helpers have failed but one report is
    // expected. When xdg-open ends with 0 after gdbus failed, the folder was opened and nothing is
    // reported.
    for (const Case& c : {
             Case{"open: xdg-open opens it", false, std::nullopt, 0, 0},
             Case{"open: xdg-open finds no opener", false, std::nullopt, 3, 1},
             Case{"select: a file manager answers", true, 0, std::nullopt, 0},
             Case{"select: none answers, xdg-open opens the folder", true, 1, 0, 0},
             Case{"select: none answers, xdg-open fails", true, 1, 4, 1},
             Case{"select: no gdbus, xdg-open fails", true, std::nullopt, 4, 1},
         }) {
        StandInHelpers helpers;
        // This asks whether a code is given, not whether it is nonzero: a code of 0 still installs
        // the helper.
        if (c.gdbus) {
            helpers.install("gdbus", *c.gdbus);
        }
        if (c.xdgOpen) {
            helpers.install("xdg-open", *c.xdgOpen);
        }
        Reports reports;
        if (c.select) {
            selectFileInExplorer("/data/file.txt", reports.report());
        } else {
            openFolderInExplorer("/data", reports.report());
        }
        EXPECT_EQ(reports.settled(), c.reports) << c.what;
    }
}

TEST(ShellTest, TheCallReturnsWhileTheHelperRunsAndTheEndedHelperIsReaped) {
    StandInHelpers helpers;
    helpers.installHeld("xdg-open");
    openFolderInExplorer("/data");
    // Read before release(), because after it the helper may end at any moment.
    EXPECT_EQ(childProcesses().size(), 1u) << "the helper should still be running";
    helpers.release();
    EXPECT_EQ(helpers.calls("xdg-open", 1), Calls{{"/data"}});
    EXPECT_TRUE(childProcesses().empty());
}

// Lets a user other than the owner run the stand-ins and record their calls.
void openToEveryone(const StandInHelpers& helpers) {
    const auto all = fs::perms::all;
    fs::permissions(helpers.folder(), all);
    fs::permissions(helpers.folder() + "/calls", all);
    for (const auto& entry : fs::directory_iterator(helpers.folder())) {
        fs::permissions(entry.path(), all);
    }
}

// Holds this user to `processes` processes and threads at once; root is never
// held. The hard limit stays, so that the limit may be raised again.
bool limitProcesses(rlim_t processes) {
    rlimit limit{};
    // A process without privileges can raise its soft limit no further than the hard one, so a
    // lower hard limit means the request cannot be met.
    if (::getrlimit(RLIMIT_NPROC, &limit) != 0 ||
        (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < processes)) {
        return false;
    }
    limit.rlim_cur = processes;
    return ::setrlimit(RLIMIT_NPROC, &limit) == 0;
}

TEST(ShellTest, AHelperIsReapedEvenWhenNoThreadCanBeStartedToWaitForIt) {
    struct Case {
        const char* what;
        const char* helper;
        std::function<void()> handOff;
        Call call;
    };
    const Case cases[] = {
        {"open a folder", "xdg-open", [] { openFolderInExplorer("/data"); }, Call{"/data"}},
        {"select a file", "gdbus", [] { selectFileInExplorer("/data/file.txt"); },
         showItems("file:///data/file.txt")},
    };
    for (const Case& c : cases) {
        StandInHelpers helpers;
        helpers.install(c.helper);
        openToEveryone(helpers);
        const auto failures = runUnprivileged([&c] {
            // Failures are gathered as text and returned, and the test checks them after the
            // unprivileged run.
            Failures f;
            // With this process alone under the user's limit, the helper may
            // start but the thread that would wait for it may not.
            f.expect(limitProcesses(1), "cannot limit the processes");
            bool threadStarted = true;
            try {
                // A trial thread shows that the limit really binds. If it could start, the rest of
                // the case would prove nothing.
                std::thread([] {}).join();
            } catch (const std::system_error&) {
                threadStarted = false;
            }
            f.expect(!threadStarted, "the limit does not hold threads back");
            // Two leaves room for this process and one helper, so a waiting thread would be the
            // third and is refused.
            f.expect(limitProcesses(2), "cannot raise the limit");
            c.handOff();
            // Read straight after the hand-off returns, so the helper must have been reaped by
            // then without a thread's help.
            f.expect(childProcesses().empty(), "the helper was left unreaped");
            return f.text;
        });
        if (!failures) {
            // The skip also leaves the test, so the remaining cases are not tried.
            GTEST_SKIP() << "cannot run as an unprivileged user, and root is never held to a limit";
        }
        EXPECT_EQ(*failures, "") << c.what;
        EXPECT_EQ(helpers.calls(c.helper, 1), Calls{c.call}) << c.what;
    }
}

// The desktop's chooser prints the folder; its answer arrives once, on
// another thread, and the chooser is reaped.
TEST(ShellTest, TheFolderChooserGivesThePrintedFolderACancelOrThatThereIsNone) {
    struct Case {
        const char* what;
        std::optional<int> zenity, kdialog; // exit codes; nothing when not installed
        std::optional<std::string> folder;
        bool unavailable;
    };
    // A cancel (1) is an answer: no folder, but a chooser was there. A failure (255) with no
    // kdialog to turn to counts as having no chooser. The printed line ends in a newline that the
    // expected folder lacks.
    for (const Case& c : {
             Case{"zenity gives a folder", 0, std::nullopt, "/data/My Photos", false},
             Case{"zenity is cancelled", 1, 0, std::nullopt, false},
             Case{"no zenity, kdialog gives a folder", std::nullopt, 0, "/data/My Photos", false},
             Case{"no chooser at all", std::nullopt, std::nullopt, std::nullopt, true},
             Case{"zenity fails (no display)", 255, std::nullopt, std::nullopt, true},
         }) {
        StandInHelpers helpers;
        if (c.zenity) {
            helpers.install("zenity", *c.zenity, *c.zenity == 0 ? "/data/My Photos\n" : "");
        }
        if (c.kdialog) {
            // It prints a folder whatever the case, so asking kdialog after zenity was cancelled
            // would show up as a folder in the answer.
            helpers.install("kdialog", *c.kdialog, "/data/My Photos\n");
        }
        std::mutex mutex;
        std::condition_variable answered;
        std::vector<FolderChoice> answers;
        chooseFolder([&](const FolderChoice& choice) {
            std::lock_guard lock(mutex);
            answers.push_back(choice);
            answered.notify_all();
        });
        // Locked only after chooseFolder has returned. An answer that came earlier is already in
        // the list, and the predicate then ends the wait at once.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(answered.wait_for(lock, std::chrono::seconds(10), [&] { return !answers.empty(); }))
            << c.what;
        EXPECT_EQ(answers.front().folder, c.folder) << c.what;
        EXPECT_EQ(answers.front().unavailable, c.unavailable) << c.what;
        // A second callback would need this mutex to add its answer, so it is released before the
        // helpers are waited for and the answers counted.
        lock.unlock();
        EXPECT_TRUE(waitUntilNoChildren()) << c.what;
        EXPECT_EQ(answers.size(), 1u) << c.what;
    }
}

} // namespace
