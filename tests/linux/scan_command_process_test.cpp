// The built quarvel-scan program, run as a process: exit codes, output
// streams, JSON and Ctrl-C.

#include "fixture_tree.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Finished {
    int exitCode = -1; // -1 when ended by a signal
    std::string out;
    std::string err;
};

// Reads whatever `fd` holds now into `text`; false at its end.
bool readSome(int fd, std::string& text) {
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

pid_t spawn(const std::vector<std::string>& arguments, int out, int err) {
    std::vector<char*> argv;
    std::string program = QUARVEL_SCAN_COMMAND;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (auto& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

// Runs the command with standard output and error going to pipes.
Finished run(const std::vector<std::string>& arguments) {
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    const pid_t child = spawn(arguments, out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    Finished finished;
    pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0 && ::poll(streams, 2, -1) > 0) {
        for (auto& stream : streams) {
            if (stream.fd >= 0 && stream.revents != 0 &&
                !readSome(stream.fd, stream.fd == out[0] ? finished.out : finished.err)) {
                stream.fd = -1;
                --open;
            }
        }
    }
    ::close(out[0]);
    ::close(err[0]);
    finished.exitCode = exitCodeOf(child);
    return finished;
}

TEST(ScanCommandProcessTest, ABadOptionPrintsTheUsageAndExitsWithTwo) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--frobnicate"}, {"--depth"}, {"--depth", "deep"}, {"/a", "/b"}}) {
        const Finished finished = run(arguments);
        EXPECT_EQ(finished.exitCode, 2);
        EXPECT_NE(finished.err.find("usage: quarvel-scan [--json] [--depth N] [PATH]"), std::string::npos)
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
        EXPECT_EQ(finished.out, "");
    }
}

TEST(ScanCommandProcessTest, JsonDescribesTheScannedTreeAndNothingGoesToAPipedStandardError) {
    FixtureTree tree;
    tree.file("docs/a.pdf", 300);
    tree.file("docs/deeper/b.txt", 200);
    tree.file("movie.mkv", 52428801);
    const Finished finished = run({"--json", "--depth", "-1", tree.path()});

    ASSERT_EQ(finished.exitCode, 0) << finished.err;
    EXPECT_EQ(finished.err, "");
    const auto document = nlohmann::json::parse(finished.out);
    EXPECT_EQ(document["root"], tree.path());
    EXPECT_EQ(document["status"], "Scan complete!");
    EXPECT_EQ(document["filesScanned"], 3);
    EXPECT_EQ(document["bytesScanned"], 52429301);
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
    EXPECT_NE(finished.out.find("Files:   1 files, 2 KB\n"), std::string::npos);
    EXPECT_NE(finished.out.find("100.0%    sub\n"), std::string::npos);
}

TEST(ScanCommandProcessTest, CtrlCStopsTheScanAndPrintsThePartialResults) {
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
    const int terminalSide = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(terminalSide, 0);
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const pid_t child = spawn({"--json", tree.path()}, out[1], terminalSide);
    ::close(out[1]);
    ::close(terminalSide);

    std::string progress;
    while (progress.find(" files, ") == std::string::npos && readSome(terminal, progress)) {
    }
    ::kill(child, SIGINT);
    std::string json;
    while (readSome(out[0], json)) {
    }
    ::close(out[0]);
    const int exitCode = exitCodeOf(child);
    ::close(terminal);

    EXPECT_NE(progress.find(" files, "), std::string::npos) << progress;
    EXPECT_EQ(exitCode, 130);
    const auto document = nlohmann::json::parse(json);
    EXPECT_EQ(document["status"], "Scan stopped.");
    EXPECT_LT(document["filesScanned"].get<int>(), folders * filesEach);
    EXPECT_EQ(document["tree"]["fileCount"], document["filesScanned"]);
}

} // namespace
