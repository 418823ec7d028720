#include "platform/shell.h"

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The helpers' standard streams go to /dev/null: the program's own output
// stays its own, and a helper never waits for input.
class QuietStreams {
  public:
    // Standard output goes to `output` instead when one is given.
    explicit QuietStreams(int output = -1) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        if (output >= 0) {
            posix_spawn_file_actions_adddup2(&actions_, output, 1);
        } else {
            posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
        }
        posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0);
    }
    ~QuietStreams() { posix_spawn_file_actions_destroy(&actions_); }
    QuietStreams(const QuietStreams&) = delete;
    QuietStreams& operator=(const QuietStreams&) = delete;
    const posix_spawn_file_actions_t* get() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

// Starts the program named by the first argument, looked up on PATH, with
// exactly these arguments and no shell in between. The child's id, or
// nothing when it could not be started (a missing program, no memory for
// the argument list, among others).
std::optional<pid_t> startHelper(const std::vector<std::string>& arguments, int output = -1) noexcept {
    std::vector<char*> argv;
    try {
        argv.reserve(arguments.size() + 1);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const QuietStreams streams(output);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], streams.get(), nullptr, argv.data(), environ) != 0) {
        return std::nullopt;
    }
    return child;
}

// Whether the child ended with exit code 0. Blocks until it ends, and reaps it.
bool succeeded(pid_t child) noexcept {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs `work`, which waits for and reaps a helper already started, on a
// thread of its own, so the frame never waits for a helper. Should no thread
// start (none available, or no memory for it or for the copy of `work` it
// takes), `work` runs here instead: the frame waits, but no helper is left a
// zombie for as long as the program runs. `work` must not throw.
template <typename Work> void inBackground(const Work& work) noexcept {
    try {
        std::thread(work).detach();
        return;
    } catch (const std::exception&) {
    }
    work();
}

// Tells `failed`, when there is one, that the hand-off reached no file manager.
void report(const HandOffFailed& failed) noexcept {
    if (failed) {
        try {
            failed();
        } catch (const std::exception&) {
        }
    }
}

// xdg-open ends with a code other than 0 when it found no way to open the
// path (no desktop's opener, no file manager installed, or it failed).
void startAndReap(const std::vector<std::string>& arguments, const HandOffFailed& failed) noexcept {
    const auto child = startHelper(arguments);
    if (!child) {
        report(failed);
        return;
    }
    const pid_t id = *child;
    try {
        inBackground([id, failed]() noexcept {
            if (!succeeded(id)) {
                report(failed);
            }
        });
    } catch (const std::bad_alloc&) {
        succeeded(id); // no copy of the report could be made: reaped here, unreported
    }
}

// An absolute path never starts with '-', so a helper cannot take it for an option.
std::optional<std::string> absolutePath(const std::string& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    if (error) {
        return std::nullopt;
    }
    return absolute.string();
}

// A file URI with every byte outside the unreserved set and '/' percent-encoded,
// so it holds no quote, space or control character that could end it early.
std::string fileUri(const std::string& absolute) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : absolute) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                           byte == '~' || byte == '/';
        if (plain) {
            uri.push_back(c);
        } else {
            uri.push_back('%');
            uri.push_back(hex[byte >> 4]);
            uri.push_back(hex[byte & 0x0F]);
        }
    }
    return uri;
}

std::vector<std::string> showItemsCall(const std::string& absolute) {
    return {"gdbus",
            "call",
            "--session",
            "--dest",
            "org.freedesktop.FileManager1",
            "--object-path",
            "/org/freedesktop/FileManager1",
            "--method",
            "org.freedesktop.FileManager1.ShowItems",
            "['" + fileUri(absolute) + "']",
            "\"\""};
}

// Runs a chooser program with its standard output into a pipe: what it
// printed and whether it ended with 0 or 1 (zenity's and kdialog's cancel).
struct ChooserRun {
    std::string output;
    int exitCode = -1;
};

// Starts a helper whose standard output is read through `readEnd`.
std::optional<pid_t> startWithOutput(const std::vector<std::string>& arguments, int& readEnd) noexcept {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    const auto child = startHelper(arguments, pipeEnds[1]);
    close(pipeEnds[1]);
    if (!child) {
        close(pipeEnds[0]);
        return std::nullopt;
    }
    readEnd = pipeEnds[0];
    return child;
}

// Reads to the end and reaps the chooser; output that could not be kept
// (no memory for it) makes the run a failed one.
ChooserRun finishRun(pid_t child, int readEnd) noexcept {
    ChooserRun run;
    bool kept = true;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(readEnd, buffer, sizeof buffer);
        if (got > 0) {
            try {
                run.output.append(buffer, static_cast<std::size_t>(got));
            } catch (const std::bad_alloc&) {
                kept = false;
            }
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(readEnd);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.exitCode = kept && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The desktop's choosers, GNOME's and KDE's, as programs that print the
// chosen folder on their standard output.
std::vector<std::vector<std::string>> chooserCalls() {
    return {{"zenity", "--file-selection", "--directory", "--title=Choose a folder to scan"},
            {"kdialog", "--getexistingdirectory", ".", "--title", "Choose a folder to scan"}};
}

FolderChoice choiceOf(const ChooserRun& run) {
    if (run.exitCode == 1) {
        return {};
    }
    std::string folder = run.output;
    while (!folder.empty() && folder.back() == '\n') {
        folder.pop_back();
    }
    if (run.exitCode != 0 || folder.empty() || folder.front() != '/') {
        return {.folder = std::nullopt, .unavailable = true};
    }
    return {.folder = folder, .unavailable = false};
}

} // namespace

void chooseFolder(const FolderChosen& chosen) {
    try {
        for (const auto& call : chooserCalls()) {
            int readEnd = -1;
            if (const auto child = startWithOutput(call, readEnd)) {
                const pid_t id = *child;
                inBackground([id, readEnd, chosen]() noexcept {
                    const ChooserRun run = finishRun(id, readEnd);
                    try {
                        chosen(choiceOf(run));
                    } catch (const std::exception&) {
                    }
                });
                return;
            }
        }
        chosen({.folder = std::nullopt, .unavailable = true});
    } catch (const std::exception&) {
    }
}

// Running out of memory drops a hand-off before any helper starts: every
// allocation comes before the helper does, and nothing after it throws.
void openFolderInExplorer(const std::string& path, const HandOffFailed& failed) {
    try {
        const auto absolute = absolutePath(path);
        if (!absolute) {
            report(failed);
            return;
        }
        startAndReap({"xdg-open", *absolute}, failed);
    } catch (const std::bad_alloc&) {
        report(failed);
    }
}

void selectFileInExplorer(const std::string& path, const HandOffFailed& failed) {
    try {
        const auto absolute = absolutePath(path);
        if (!absolute) {
            report(failed);
            return;
        }
        std::vector<std::string> fallback{"xdg-open",
                                          std::filesystem::path(*absolute).parent_path().string()};
        const auto call = startHelper(showItemsCall(*absolute));
        if (!call) {
            startAndReap(fallback, failed);
            return;
        }
        // Whether a file manager answers is known only when gdbus ends.
        const pid_t id = *call;
        inBackground([id, fallback = std::move(fallback), failed]() noexcept {
            if (succeeded(id)) {
                return;
            }
            const auto child = startHelper(fallback);
            if (!child || !succeeded(*child)) {
                report(failed);
            }
        });
    } catch (const std::bad_alloc&) {
        report(failed);
    }
}
