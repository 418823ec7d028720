/*
 * Runs a check with the rights of the user nobody: a forked child gives up root and sends the
 * check's text back through a pipe, and the parent turns that text and the exit status into the
 * result.
 */
#include "unprivileged.h"

#include <cstdio>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

std::optional<std::string> runUnprivileged(const std::function<std::string()>& check) {
    if (::geteuid() != 0) {
        return check();
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
        return std::nullopt;
    }
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    int channel[2];
    if (::pipe(channel) != 0) {
        return std::nullopt;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // Groups go first and the user last, since after setuid the process may no longer change
        // the others.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
            ::_exit(77);
        }
        const std::string failures = check();
        const bool written =
            ::write(channel[1], failures.data(), failures.size()) == static_cast<ssize_t>(failures.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    std::string failures;
    char buffer[4096];
    // Reading to the end before waiting keeps a child whose text overfills the pipe from blocking
    // both sides.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        failures.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child exits with 77 when it could not give up root, before the check runs.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failures += "the unprivileged child failed with status " + std::to_string(status);
    }
    return failures;
}
