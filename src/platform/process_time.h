#pragma once

#include <chrono>

// The processor time the whole process has used so far, all its threads
// together, user and system; zero when the system cannot tell. Only the
// difference between two readings means anything. Any thread.
std::chrono::nanoseconds processProcessorTime();
