#pragma once

#include <benchmark/benchmark.h>

// Google Benchmark's own main, except that an argument it does not know ends
// the program with status 2 before anything is measured, as every command
// of the project does; --help prints its options.
inline int runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
