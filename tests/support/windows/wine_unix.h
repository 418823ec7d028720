#pragma once

#include <initializer_list>
#include <optional>
#include <string>

// Under Wine, the Unix side of the machine, for the fixtures that Win32
// cannot make there (links, drives).

// The Unix path Wine maps a Windows path to; nothing outside Wine.
std::optional<std::string> unixPathOf(const std::wstring& path);

// Runs a Unix program with its arguments, each given whole, and waits for
// it; false when it could not be started.
bool runUnixProgram(const std::string& program, std::initializer_list<std::string> arguments);
