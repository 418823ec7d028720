#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The command line both programs read: their own options anywhere, "--help"
// (or "-h") and "--version", at most one PATH, and "--" after which every
// argument is a PATH, so that one may begin with '-'; a lone "-" is a PATH.
// The first mistake ends the reading. Pure; any thread may call it.

// What every program's command line holds.
struct CommandArguments {
    bool help = false;
    bool version = false;
    std::string path;  // empty when none was given
    std::string error; // the first mistake; empty when there was none
};

// An option of one program's own.
struct ProgramOption {
    std::string_view name; // "--json"
    // What the option's value is ("a number"), for the complaint when it is
    // missing; empty for an option that takes no value. A value is the next
    // argument, whatever it looks like.
    std::string_view valueKind;
    // Takes the option with its value (empty without one) and returns what is
    // wrong with the value, empty when nothing is.
    std::function<std::string(const std::string& value)> take;
};

// Reads `arguments` (without the program's name) into `into`, handing each
// of `options` that appears to its `take`.
void scanArguments(const std::vector<std::string>& arguments, const std::vector<ProgramOption>& options,
                   CommandArguments& into);
