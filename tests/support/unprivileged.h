#pragma once

#include <functional>
#include <optional>
#include <string>

// Runs `check` in a child process as the unprivileged user "nobody" when this
// process runs as root (permissions do not hold for root), or in this process
// otherwise. `check` returns its failures as text, empty when all held. No
// value when the privileges could not be dropped.
std::optional<std::string> runUnprivileged(const std::function<std::string()>& check);

// Collects failures inside a child process, where gtest assertions would be lost.
struct Failures {
    std::string text;
    void expect(bool condition, const std::string& what) {
        if (!condition) {
            text += what + "\n";
        }
    }
};
