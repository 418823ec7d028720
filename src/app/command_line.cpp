#include "app/command_line.h"

WindowOptions parseWindowArguments(const std::vector<std::string>& arguments) {
    WindowOptions options;
    for (const std::string& argument : arguments) {
        if (argument == "--") {
            break;
        }
        options.help = options.help || argument == "--help" || argument == "-h";
        options.version = options.version || argument == "--version";
    }
    return options;
}
