#pragma once

#include <string>
#include <sys/mount.h>

// A mount for the life of the object: a small tmpfs, or a bind mount of
// another fixture folder. `mounted()` is false where the machine does not
// allow mounting.
class ScopedMount {
  public:
    static constexpr const char* tmpfs = nullptr;

    // Mounts a fresh tmpfs on `where`, or binds `bindSource` there.
    explicit ScopedMount(const std::string& where, const char* bindSource = tmpfs) : where_(where) {
        mounted_ = bindSource == tmpfs ? ::mount("quarvel-test", where.c_str(), "tmpfs", 0, "size=4m") == 0
                                       : ::mount(bindSource, where.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~ScopedMount() {
        if (mounted_) {
            ::umount2(where_.c_str(), MNT_DETACH);
        }
    }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;
    bool mounted() const { return mounted_; }

  private:
    std::string where_;
    bool mounted_ = false;
};
