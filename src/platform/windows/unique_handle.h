/*
 * Two move-only owners of Win32 handles, alike but for the call that closes them. Moving hands the
 * handle over and leaves INVALID_HANDLE_VALUE behind, so the source's destructor closes nothing.
 * Null counts as a held handle in both, so the result of a call that reports failure with null
 * must be checked before it is wrapped.
 */
#pragma once

#include <utility>
#include <windows.h>

// Owns one kernel handle and closes it when it goes. INVALID_HANDLE_VALUE
// holds nothing, so a failed CreateFileW can be wrapped as it is.
class UniqueHandle {
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept
        : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        // Without this test, moving an object onto itself would close the handle it is meant to
        // keep.
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    ~UniqueHandle() { reset(); }

    // Ownership stays here: the caller must not close the handle, nor use it after this object has
    // gone.
    HANDLE get() const { return handle_; }
    void reset() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
            // Emptied at once, so that a second reset or the destructor does not close a value the
            // system may have given out again.
            handle_ = INVALID_HANDLE_VALUE;
        }
    }
    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Owns one search of FindFirstFileExW, which FindClose ends, not CloseHandle.
class UniqueFind {
  public:
    UniqueFind() = default;
    explicit UniqueFind(HANDLE find) : find_(find) {}
    UniqueFind(UniqueFind&& other) noexcept : find_(std::exchange(other.find_, INVALID_HANDLE_VALUE)) {}
    UniqueFind& operator=(UniqueFind&& other) noexcept {
        if (this != &other) {
            reset();
            find_ = std::exchange(other.find_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    ~UniqueFind() { reset(); }

    HANDLE get() const { return find_; }
    void reset() {
        if (find_ != INVALID_HANDLE_VALUE) {
            FindClose(find_);
            find_ = INVALID_HANDLE_VALUE;
        }
    }
    explicit operator bool() const { return find_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE find_ = INVALID_HANDLE_VALUE;
};
