// The built quarvel-scan program, run as a process: exit codes, output
// streams, JSON and Ctrl-C.

#include "fixture_tree.h"

#include <algorithm>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <pwd.h>
#include <set>
#include <signal.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// What is left of one run: the text of both streams and how the process ended.
struct Finished {
    int exitCode = -1; // -1 when ended by a signal
    std::string out;
    std::string err;
};

// Reads whatever `fd` holds now into `text`; false at its end.
bool readSome(int fd, std::string& text) {
    // Makes one read, which waits until there is data. A failed read counts as the end too: the
    // controlling side of a pseudo-terminal reports an error, not an end of file, once the other
    // side is closed, and loops over this function must stop there as well.
    char buffer[65536];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return got > 0;
}

int exitCodeOf(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Where the command's standard output goes, and as whom it runs.
struct Setting {
    // Pipe collects the output, Full sends it to /dev/full, where writes fail for lack of space,
    // and Closed starts the command without a descriptor 1.
    enum class Output { Pipe, Full, Closed } output = Output::Pipe;
    // As the user "nobody" when the test runs as root (for whom permissions
    // do not hold); as the test's own user otherwise.
    bool unprivileged = false;
};

// `out` -1 starts the command with its standard output closed.
pid_t spawn(const std::vector<std::string>& arguments, int out, int err, bool unprivileged = false) {
    // execv wants pointers to writable characters and a null pointer at the end. The pointers
    // refer into program and copies, so neither string may change or go away before the fork.
    std::vector<char*> argv;
    std::string program = QUARVEL_SCAN_COMMAND;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (auto& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // The user is looked up before the fork, which leaves the child little to do but system calls
    // until it becomes the command. Without an entry for "nobody" both ids fall back to 65534.
    const bool dropRights = unprivileged && ::geteuid() == 0;
    const passwd* nobody = dropRights ? ::getpwnam("nobody") : nullptr;
    const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
    const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
    const pid_t child = ::fork();
    if (child == 0) {
        // dup2 makes copies without the close-on-exec flag, so the command keeps its standard
        // streams while the pipe ends opened with O_CLOEXEC disappear when it starts.
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
        } else {
            ::close(STDOUT_FILENO);
        }
        ::dup2(err, STDERR_FILENO);
        // The order matters: changing groups needs root's rights, so the user id has to go last.
        // Exit code 126 tells a failure here from 127, which means that the command could not be
        // started.
        if (dropRights && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
            ::_exit(126);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

// Runs the command with standard error, and standard output unless the
// setting says otherwise, going to pipes.
Finished run(const std::vector<std::string>& arguments, Setting setting = {}) {
    // An end left at -1 means there is none. Full sets just the writing end, as there is nothing
    // to read back; Closed sets neither, which makes spawn close the child's output.
    int out[2] = {-1, -1};
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    switch (setting.output) {
    case Setting::Output::Pipe:
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe";
            return {};
        }
        break;
    case Setting::Output::Full:
        out[1] = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        if (out[1] < 0) {
            ADD_FAILURE() << "no /dev/full";
            return {};
        }
        break;
    case Setting::Output::Closed:
        break;
    }
    const pid_t child = spawn(arguments, out[1], err[1], setting.unprivileged);
    // The parent has to give up its writing ends: while one is open, the pipe never reports its
    // end and the loop below would wait forever.
    if (out[1] >= 0) {
        ::close(out[1]);
    }
    ::close(err[1]);
    Finished finished;
    // Both pipes are emptied side by side. Reading one to its end first could lock up, with the
    // child blocked on the other one, full, and this process waiting for the child. poll skips an
    // entry whose descriptor is negative, such as the output when it is not a pipe.
    pollfd streams[2] = {{err[0], POLLIN, 0}, {out[0], POLLIN, 0}};
    int open = out[0] >= 0 ? 2 : 1;
    while (open > 0 && ::poll(streams, 2, -1) > 0) {
        for (auto& stream : streams) {
            // Any event leads to a read, because a closed pipe may report a hang-up without data,
            // and only the read shows that the end has come. The stream then leaves the poll
            // through -1.
            if (stream.fd >= 0 && stream.revents != 0 &&
                !readSome(stream.fd, stream.fd == out[0] ? finished.out : finished.err)) {
                stream.fd = -1;
                --open;
            }
        }
    }
    if (out[0] >= 0) {
        ::close(out[0]);
    }
    ::close(err[0]);
    // Waited for only now that the streams have ended, so the child cannot be stuck writing to a
    // full pipe.
    finished.exitCode = exitCodeOf(child);
    return finished;
}

// The bytes a "...Bytes" field holds.
std::string fromHex(const std::string& hex) {
    std::string bytes;
    // Two digits make one byte: "61ff" gives 'a' and then 0xff. A single digit left over at the
    // end is ignored.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

TEST(ScanCommandProcessTest, ABadOptionPrintsTheUsageAndExitsWithTwo) {
    // An unknown option, an option without its value, a value that is no number, and one path too
    // many.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--frobnicate"}, {"--depth"}, {"--depth", "deep"}, {"/a", "/b"}}) {
        const Finished finished = run(arguments);
        EXPECT_EQ(finished.exitCode, 2);
        EXPECT_NE(
            finished.err.find("usage: quarvel-scan [--json] [--on-disk] [--depth N] [--threads N] [PATH]"),
            std::string::npos)
            << finished.err;
        EXPECT_EQ(finished.out, "");
    }
}

TEST(ScanCommandProcessTest, APathThatIsNoReadableFolderGivesOneLineAndExitsWithOne) {
    FixtureTree tree;
    tree.file("plain.txt", 1);
    for (const std::string& path : {tree.pathOf("missing"), tree.pathOf("plain.txt")}) {
        const Finished finished = run({"--json", path});
        EXPECT_EQ(finished.exitCode, 1) << path;
        EXPECT_EQ(std::count(finished.err.begin(), finished.err.end(), '\n'), 1) << finished.err;
        EXPECT_NE(finished.err.find(path), std::string::npos) << finished.err;
        // Even with --json a failure must leave standard output empty, so that a reader is not
        // handed a broken document.
        EXPECT_EQ(finished.out, "");
    }
}

TEST(ScanCommandProcessTest, JsonDescribesTheScannedTreeAndNothingGoesToAPipedStandardError) {
    FixtureTree tree;
    tree.file("docs/a.pdf", 300);
    tree.file("docs/deeper/b.txt", 200);
    // One byte more than 50 MiB (50 * 1048576 = 52428800); the file is expected among the large
    // files below. The total is 300 + 200 + 52428801 = 52429301.
    tree.file("movie.mkv", 52428801);
    const Finished finished = run({"--json", "--depth", "-1", tree.path()});

    ASSERT_EQ(finished.exitCode, 0) << finished.err;
    EXPECT_EQ(finished.err, "");
    const auto document = nlohmann::json::parse(finished.out);
    EXPECT_EQ(document["root"], tree.path());
    EXPECT_EQ(document["status"], "Scan complete!");
    EXPECT_EQ(document["filesScanned"], 3);
    EXPECT_EQ(document["bytesScanned"], 52429301);
    // Both documents fall into the category at index 2: 300 + 200 = 500 bytes. The tree shows the
    // same sum for docs, since a folder's size includes the folders below it.
    EXPECT_EQ(document["categories"][2]["totalSize"], 500);
    EXPECT_EQ(document["largeFiles"][0]["path"], tree.pathOf("movie.mkv"));
    const auto& docs = document["tree"]["children"][0];
    EXPECT_EQ(docs["path"], tree.pathOf("docs"));
    EXPECT_EQ(docs["totalSize"], 500);
    EXPECT_EQ(docs["children"][0]["name"], "deeper");
}

TEST(ScanCommandProcessTest, TheReportIsTheDefaultOutput) {
    FixtureTree tree;
    tree.file("sub/file.log", 2048);
    const Finished finished = run({tree.path()});

    ASSERT_EQ(finished.exitCode, 0) << finished.err;
    EXPECT_NE(finished.out.find("Status:  Scan complete!\n"), std::string::npos) << finished.out;
    EXPECT_NE(finished.out.find("Files:   1 file, 2 KB\n"), std::string::npos);
    // The only file lies in sub, so this folder holds 2048 of 2048 bytes.
    EXPECT_NE(finished.out.find("100.0%    sub\n"), std::string::npos);
}

TEST(ScanCommandProcessTest, AFailedWriteToStandardOutputIsOneLineOnStandardErrorAndExitsWithOne) {
    FixtureTree tree;
    tree.file("sub/file.log", 2048);
    struct Case {
        const char* what;
        Setting::Output output;
        std::vector<std::string> arguments;
    };
    // Opening the full device succeeds and just the writing fails. With buffered output that may
    // come to light only at the final flush, which is why texts as short as the version are tried
    // too.
    const Case cases[] = {
        {"JSON to a full device", Setting::Output::Full, {"--json", tree.path()}},
        {"the report to a full device", Setting::Output::Full, {tree.path()}},
        {"the usage to a full device", Setting::Output::Full, {"--help"}},
        {"the version to a full device", Setting::Output::Full, {"--version"}},
        {"JSON to a closed output", Setting::Output::Closed, {"--json", tree.path()}},
        {"the report to a closed output", Setting::Output::Closed, {tree.path()}},
    };
    for (const Case& c : cases) {
        const Finished finished = run(c.arguments, Setting{c.output, false});
        EXPECT_EQ(finished.exitCode, 1) << c.what;
        EXPECT_EQ(std::count(finished.err.begin(), finished.err.end(), '\n'), 1)
            << c.what << ": " << finished.err;
        // Searching backwards from position 0 can match only at the start, so this demands that
        // the line begins with the message.
        EXPECT_EQ(finished.err.rfind("quarvel-scan: cannot write to standard output: ", 0), 0u)
            << c.what << ": " << finished.err;
    }
}

TEST(ScanCommandProcessTest, FoldersThatCannotBeReadAreReportedAndTheScanGoesOn) {
    FixtureTree tree;
    tree.file("locked/five-mib.bin", 5 * 1048576);
    tree.file("open/seen.txt", 1000);
    // Mode 0000 shuts out the owner as well but not root, hence the runs below with the
    // unprivileged setting.
    tree.setMode("locked", 0000);
    if (::geteuid() == 0 && ::getpwnam("nobody") == nullptr) {
        GTEST_SKIP() << "no user 'nobody' to run as, and root may read every folder";
    }
    const Finished json = run({"--json", tree.path()}, Setting{Setting::Output::Pipe, true});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const auto document = nlohmann::json::parse(json.out);
    EXPECT_EQ(document["status"], "Scan complete!");
    // Just open/seen.txt is counted; the 5 MiB behind the locked folder must not slip into the
    // total.
    EXPECT_EQ(document["bytesScanned"], 1000);
    EXPECT_EQ(document["unreadableFolders"], 1);
    for (const auto& child : document["tree"]["children"]) {
        // The key has to be there for the locked folder and absent, not merely false, for the
        // other.
        EXPECT_EQ(child.contains("unreadable"), child["name"] == "locked") << child["name"];
    }
    EXPECT_EQ(document["tree"]["children"].size(), 2u);

    const Finished text = run({tree.path()}, Setting{Setting::Output::Pipe, true});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("Files:   1 file, 1000 B\nSkipped: 1 folder could not be read\n"),
              std::string::npos)
        << text.out;
}

TEST(ScanCommandProcessTest, EveryNameComesBackByteForByteAndNoneCanSteerTheTerminal) {
    FixtureTree tree;
    // Three folders whose names differ only in bytes that are not UTF-8, each
    // with a large file; and a name that would show its extension reversed.
    const std::vector<std::string> names = {"a\xff", "a\xfe", "a\x80"};
    // The sizes differ by one byte each, which gives the list of large files a definite order to
    // check.
    for (std::size_t i = 0; i < names.size(); ++i) {
        tree.file(names[i] + "/film.mkv", 52428801 + i);
    }
    // The file inside has a name with an escape sequence that would set the title of a terminal.
    tree.file("evil\xe2\x80\xaetxt.exe/x\x1b]0;title\x07.txt", 1);
    const Finished json = run({"--json", tree.path()});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const auto document = nlohmann::json::parse(json.out);

    std::set<std::string> folders;
    for (const auto& child : document["tree"]["children"]) {
        // JSON text has to be valid Unicode, so a name with other bytes also comes in hexadecimal,
        // and that form is preferred when present.
        const std::string name =
            child.contains("nameBytes") ? fromHex(child["nameBytes"]) : child["name"].get<std::string>();
        const std::string path =
            child.contains("pathBytes") ? fromHex(child["pathBytes"]) : child["path"].get<std::string>();
        EXPECT_EQ(path, tree.pathOf(name));
        struct stat status {};
        // Shows that the path leads back to a real folder, which a name with replaced bytes would
        // not.
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << testing::PrintToString(path);
        folders.insert(name);
    }
    EXPECT_EQ(folders, std::set<std::string>({"a\xff", "a\xfe", "a\x80", "evil\xe2\x80\xaetxt.exe"}));
    ASSERT_EQ(document["largeFiles"].size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Largest first: index 0 is names[2] with 52428803 bytes, index 2 is names[0] with
        // 52428801.
        EXPECT_EQ(fromHex(document["largeFiles"][i]["pathBytes"]), tree.pathOf(names[2 - i] + "/film.mkv"));
    }

    const Finished report = run({"--depth", "-1", tree.path()});
    ASSERT_EQ(report.exitCode, 0) << report.err;
    // The reversing character takes three bytes but is one character, so a single question mark
    // replaces it.
    EXPECT_NE(report.out.find("evil?txt.exe\n"), std::string::npos) << report.out;
    EXPECT_NE(report.out.find(tree.pathOf("a?/film.mkv")), std::string::npos) << report.out;
    for (const char* unsafe : {"\x1b", "\x07", "\xe2\x80\xae", "\xff", "\xfe", "\x80"}) {
        EXPECT_EQ(report.out.find(unsafe), std::string::npos) << testing::PrintToString(unsafe);
    }
}

TEST(ScanCommandProcessTest, CtrlCStopsTheScanAndPrintsThePartialResults) {
    // Up to 50 * 1000 = 50000 files, meant to keep the scan busy until the signal arrives; the
    // partial count must stay below that number.
    constexpr int folders = 50;
    constexpr int filesEach = 1000;
    FixtureTree tree;
    for (int folder = 0; folder < folders; ++folder) {
        tree.chain(std::string("d").append(std::to_string(folder)), "x", 1, filesEach);
    }
    // Standard error on a terminal, so the program shows its progress line:
    // the sign that the scan has begun.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    // This side becomes the child's standard error. O_NOCTTY keeps it from becoming the
    // controlling terminal of the test itself.
    const int terminalSide = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminalSide, 0);
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const pid_t child = spawn({"--json", tree.path()}, out[1], terminalSide);
    ::close(out[1]);
    ::close(terminalSide);

    std::string progress;
    // The text may arrive in pieces, so the whole of it is searched after each read. If the
    // terminal ends first, the loop stops too and the check on progress below reports it.
    while (progress.find(" files, ") == std::string::npos && readSome(terminal, progress)) {
    }
    ::kill(child, SIGINT);
    std::string json;
    // Read to the end before waiting for the child, as the partial results may be more than a pipe
    // can hold.
    while (readSome(out[0], json)) {
    }
    ::close(out[0]);
    const int exitCode = exitCodeOf(child);
    ::close(terminal);

    EXPECT_NE(progress.find(" files, "), std::string::npos) << progress;
    // 128 plus 2, the number of SIGINT, as shells report it. Since exitCodeOf gives -1 for a
    // process killed by a signal, the program must catch the signal and exit by itself.
    EXPECT_EQ(exitCode, 130);
    const auto document = nlohmann::json::parse(json);
    EXPECT_EQ(document["status"], "Scan stopped.");
    EXPECT_LT(document["filesScanned"].get<int>(), folders * filesEach);
    // A scan that was cut short must still agree with itself: the tree holds exactly the files
    // that were counted.
    EXPECT_EQ(document["tree"]["fileCount"], document["filesScanned"]);
}

} // namespace
