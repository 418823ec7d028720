#pragma once

#include <string>

// The root of the drive the program looks at: "C:\" on Windows, "/" on Linux.
std::string systemDrivePath();
