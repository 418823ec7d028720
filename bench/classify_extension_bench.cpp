// The classifier runs once per counted file: by extension alone, and by the
// whole name with the system's program rules as the scan asks it.

#include "benchmark_main.h"
#include "platform/program_files.h"
#include "scan/classify_extension.h"

#include <benchmark/benchmark.h>
#include <string_view>

namespace {

const std::string_view mixedExtensions[] = {".txt", ".so",   "",    ".h",    ".jpeg",
                                            ".cpp", ".temp", ".py", ".json", ".gz"};

void classifyMixedExtensions(benchmark::State& state) {
    for (auto _ : state) {
        for (std::string_view extension : mixedExtensions) {
            benchmark::DoNotOptimize(classifyExtension(extension));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(mixedExtensions)));
}
BENCHMARK(classifyMixedExtensions);

// Names as a system folder holds them; every other one may be run.
const std::string_view mixedNames[] = {
    "libc.so.6",     "ls",         "README",  "module.py", "header.h",
    "Tool.AppImage", "photo.jpeg", "libz.so", "notes.txt", "archive.tar.gz"};

void classifyMixedFileNames(benchmark::State& state) {
    const ProgramFileRules programs = programFileRules();
    for (auto _ : state) {
        bool executable = false;
        for (std::string_view name : mixedNames) {
            benchmark::DoNotOptimize(classifyFile(name, executable, programs));
            executable = !executable;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(mixedNames)));
}
BENCHMARK(classifyMixedFileNames);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
