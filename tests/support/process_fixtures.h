#pragma once

// Linux only: child processes that hold a file.

#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// A child process that holds a file open, or mapped with its descriptor
// closed and every page of it read into memory, or works in a folder, until
// the object goes. It runs as `user` (which takes root to change); holding a
// file `OpenUnseen`, it makes itself non-dumpable as ssh-agent does, so that
// no other process of that user may look at its open files through /proc.
class ChildHoldingFile {
  public:
    enum class Hold { Open, Mapped, WorkingFolder, OpenUnseen };

    ChildHoldingFile(const std::string& path, Hold hold, uid_t user = geteuid()) {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) {
            throw std::runtime_error("pipe failed");
        }
        child_ = fork();
        if (child_ == 0) {
            close(ready[0]);
            close(release[1]);
            if (user != geteuid() && (setgid(user) != 0 || setuid(user) != 0)) {
                _exit(1);
            }
            if (hold == Hold::WorkingFolder) {
                char signal = chdir(path.c_str()) == 0 ? 1 : 0;
                (void)!write(ready[1], &signal, 1);
                (void)!read(release[0], &signal, 1);
                _exit(0);
            }
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            char signal = fd >= 0 ? 1 : 0;
            if (fd >= 0 && hold == Hold::Mapped) {
                signal = mapAndRead(fd) ? 1 : 0;
                close(fd);
            }
            if (fd >= 0 && hold == Hold::OpenUnseen) {
                signal = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 ? 1 : 0;
            }
            (void)!write(ready[1], &signal, 1);
            (void)!read(release[0], &signal, 1); // until the parent closes its end
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        releaseFd_ = release[1];
        char signal = 0;
        const bool holding = read(ready[0], &signal, 1) == 1 && signal == 1;
        close(ready[0]);
        if (!holding) {
            throw std::runtime_error("the child could not hold " + path);
        }
    }
    ~ChildHoldingFile() {
        close(releaseFd_);
        waitpid(child_, nullptr, 0);
    }
    ChildHoldingFile(const ChildHoldingFile&) = delete;
    ChildHoldingFile& operator=(const ChildHoldingFile&) = delete;

    pid_t pid() const { return child_; }

  private:
    // Maps the whole file (one byte of an empty one) and touches each page
    // that lies inside it.
    static bool mapAndRead(int fd) {
        struct stat info {};
        if (fstat(fd, &info) != 0) {
            return false;
        }
        const auto bytes = static_cast<std::size_t>(info.st_size);
        void* mapping = mmap(nullptr, bytes > 0 ? bytes : 1, PROT_READ, MAP_SHARED, fd, 0);
        if (mapping == MAP_FAILED) {
            return false;
        }
        const auto* data = static_cast<const volatile char*>(mapping);
        char sum = 0;
        for (std::size_t i = 0; i < bytes; i += 4096) {
            sum = static_cast<char>(sum + data[i]);
        }
        (void)sum; // the reads through the volatile pointer are what matters
        return true;
    }

    pid_t child_ = -1;
    int releaseFd_ = -1;
};
