#pragma once

#include <string>
#include <vector>

// Stand-in helper programs that record the arguments they are started with,
// in a fresh temporary folder that is the whole of PATH while the object
// lives, so no real program of those names can run. The stand-ins use only
// shell built-ins.
class StandInHelpers {
  public:
    StandInHelpers();
    ~StandInHelpers();
    StandInHelpers(const StandInHelpers&) = delete;
    StandInHelpers& operator=(const StandInHelpers&) = delete;

    // A stand-in for the program `name` that records its arguments, prints
    // `output` (which holds no single quote) and exits with `exitCode`.
    void install(const std::string& name, int exitCode = 0, const std::string& output = "");
    // A stand-in that records its arguments and then stays running until release().
    void installHeld(const std::string& name);
    void release();

    // The argument lists of the runs of `name`, in no particular order. Waits
    // until at least `atLeast` runs have been recorded and this process has
    // no child left, alive or unreaped (within a generous bound).
    std::vector<std::vector<std::string>> calls(const std::string& name, std::size_t atLeast = 0) const;

    const std::string& folder() const { return folder_; }

  private:
    std::string folder_;
    std::string savedPath_;
    bool hadPath_ = false;
};

// Waits until this process has no child process left, alive or unreaped;
// false when some child is still there after ten seconds.
bool waitUntilNoChildren();

// The ids of this process's children, alive or unreaped.
std::vector<int> childProcesses();
