#pragma once

#include <unistd.h>
#include <utility>

// Owns one file descriptor and closes it when it goes. A negative value holds
// nothing, so a failed open can be wrapped as it is.
class UniqueFd {
  public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }

    int get() const { return fd_; }
    // Hands the descriptor to a new owner, such as fdopendir.
    int release() { return std::exchange(fd_, -1); }
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_;
};
