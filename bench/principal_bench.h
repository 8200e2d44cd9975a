#pragma once

// The end of a benchmark program's own main: Google Benchmark's steps, as BENCHMARK_MAIN takes
// them, for programs that look at an option of their own first.

#include <benchmark/benchmark.h>

namespace quinzola::bench {

inline int rodar_benchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace quinzola::bench
