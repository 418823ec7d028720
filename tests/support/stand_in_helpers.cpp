/*
 * Writes small shell scripts into a temporary folder and makes that folder the whole PATH, so code
 * that looks programs up by name starts the scripts instead. A run leaves its arguments in a file
 * under calls/, which calls() reads back after waiting for enough files and for the children to
 * end. Held scripts block on a named pipe until release() opens its other end. The destructor
 * waits for children too, before it restores PATH and deletes the folder.
 */
#include "stand_in_helpers.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each wait sets its own deadline from this, so calls() can take about twenty seconds: ten for the
// records, then ten for the children.
constexpr auto patience = std::chrono::seconds(10);
constexpr auto pollInterval = std::chrono::milliseconds(10);

// Each argument ends in a NUL, so "a", NUL, NUL, "b c", NUL gives "a", "" and "b c". A run with no
// arguments also writes one NUL, since printf uses its format once, and reads back as one empty
// string.
std::vector<std::string> splitAtNul(const std::string& data) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end = data.find('\0'); end != std::string::npos; end = data.find('\0', start)) {
        parts.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::vector<fs::path> recordsOf(const fs::path& folder, const std::string& name) {
    std::vector<fs::path> records;
    for (const auto& entry : fs::directory_iterator(folder / "calls")) {
        // The dot keeps "tool" from matching the records of "toolbox".
        if (entry.path().filename().string().rfind(name + ".", 0) == 0) {
            records.push_back(entry.path());
        }
    }
    return records;
}

} // namespace

StandInHelpers::StandInHelpers() {
    // mkdtemp writes the real name over the Xs, so the string must be writable and holds the
    // folder's path afterwards.
    std::string pattern = (fs::temp_directory_path() / "quarvel-helpers-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a temporary folder";
    }
    folder_ = pattern;
    fs::create_directory(fs::path(folder_) / "calls");
    if (const char* path = std::getenv("PATH")) {
        hadPath_ = true;
        savedPath_ = path;
    }
    setenv("PATH", folder_.c_str(), 1);
}

StandInHelpers::~StandInHelpers() {
    waitUntilNoChildren();
    if (hadPath_) {
        setenv("PATH", savedPath_.c_str(), 1);
    } else {
        unsetenv("PATH");
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

void StandInHelpers::install(const std::string& name, int exitCode, const std::string& output) {
    const fs::path program = fs::path(folder_) / name;
    // $$ is the shell's process id, which names the run's record, and printf repeats its format
    // for each argument. The temporary stream closes at the end of the statement, so the script is
    // complete before it can be started.
    std::ofstream(program) << "#!/bin/sh\n"
                           << "printf '%s\\0' \"$@\" > '" << folder_ << "/calls/" << name << ".'$$\n"
                           << "printf '%s' '" << output << "'\n"
                           << "exit " << exitCode << "\n";
    fs::permissions(program, fs::perms::owner_all);
}

void StandInHelpers::installHeld(const std::string& name) {
    const fs::path gate = fs::path(folder_) / "gate";
    if (!fs::exists(gate) && mkfifo(gate.c_str(), 0600) != 0) {
        ADD_FAILURE() << "cannot make the gate " << gate;
    }
    const fs::path program = fs::path(folder_) / name;
    // Opening the gate for reading blocks until release() opens it for writing.
    std::ofstream(program) << "#!/bin/sh\n"
                           << "printf '%s\\0' \"$@\" > '" << folder_ << "/calls/" << name << ".'$$\n"
                           << "read line < '" << gate.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
}

void StandInHelpers::release() {
    // Opening the write end fails until a held stand-in waits at the read end;
    // a blocking open could hang the test instead.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        const int gate = open((fs::path(folder_) / "gate").c_str(), O_WRONLY | O_NONBLOCK);
        if (gate >= 0) {
            // Closing without writing is enough: the script's read meets end of file and the
            // script ends, with read's nonzero status.
            close(gate);
            return;
        }
        std::this_thread::sleep_for(pollInterval);
    }
    ADD_FAILURE() << "no held stand-in to release";
}

std::vector<std::vector<std::string>> StandInHelpers::calls(const std::string& name,
                                                            std::size_t atLeast) const {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (recordsOf(folder_, name).size() < atLeast && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(pollInterval);
    }
    // The shell creates a record before it fills it, so the records are read only after this wait
    // for the children.
    EXPECT_TRUE(waitUntilNoChildren()) << "a helper was left running or unreaped";
    std::vector<std::vector<std::string>> result;
    for (const fs::path& record : recordsOf(folder_, name)) {
        std::ifstream in(record, std::ios::binary);
        result.push_back(splitAtNul(std::string(std::istreambuf_iterator<char>(in), {})));
    }
    return result;
}

std::vector<int> childProcesses() {
    std::vector<int> children;
    const int self = getpid();
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string id = entry.path().filename().string();
        if (id.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::string stat;
        try {
            std::ifstream in(entry.path() / "stat");
            stat.assign(std::istreambuf_iterator<char>(in), {});
        } catch (const std::ios_base::failure&) {
            continue; // reaped while being read (the read fails with ESRCH): no one's child now
        }
        // The command name in parentheses may hold anything; the fields after it are plain.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        // For "12 (a) b) S 7" the last parenthesis is the one after b, which leaves state S and
        // parent 7.
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        int parent = 0;
        fields >> state >> parent;
        if (parent == self) {
            children.push_back(std::stoi(id));
        }
    }
    return children;
}

// Only looks and does not reap, so an exited child counts until it has been waited for elsewhere.
bool waitUntilNoChildren() {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!childProcesses().empty()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(pollInterval);
    }
    return true;
}
