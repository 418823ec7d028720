/*
 * Reads the arguments in one pass from left to right, trying the built-in flags first, then the
 * caller's options, then PATH. What it finds goes into `into`, whose `error` also ends the loop
 * once it is set.
 */
#include "common/argument_scanner.h"

#include <algorithm>

void scanArguments(const std::vector<std::string>& arguments, const std::vector<ProgramOption>& options,
                   CommandArguments& into) {
    bool optionsEnded = false;
    bool pathGiven = false;
    for (std::size_t i = 0; i < arguments.size() && into.error.empty(); ++i) {
        const std::string& argument = arguments[i];
        const auto own =
            std::find_if(options.begin(), options.end(),
                         [&argument](const ProgramOption& option) { return option.name == argument; });
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            into.help = true;
        } else if (!optionsEnded && argument == "--version") {
            into.version = true;
        } else if (!optionsEnded && own != options.end()) {
            if (own->valueKind.empty()) {
                into.error = own->take({});
            } else if (i + 1 == arguments.size()) {
                into.error = argument + " needs " + std::string(own->valueKind);
            } else {
                // The increment consumes the value here, so in "--depth -1" the "-1" never reaches
                // the unknown-option test below.
                into.error = own->take(arguments[++i]);
            }
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            into.error = "unknown option '" + argument + "'";
        } else if (pathGiven) {
            into.error = "only one PATH may be given";
        } else {
            into.path = argument;
            // Kept apart from `path` because an empty argument also counts as the one PATH.
            pathGiven = true;
        }
    }
}
