#pragma once

#include <unistd.h>
#include <utility>

// Owns one file descriptor and closes it when it goes. A negative value holds
// nothing, so a failed open can be wrapped as it is.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    // Hands the descriptor to a new owner, such as fdopendir.
    int release() { return std::exchange(fd_, -1); }
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};
