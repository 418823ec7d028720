// The extension classifier runs once per counted file.

#include "benchmark_main.h"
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

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
