// A main for our benchmarks: runs them with the console reporter, then prints each benchmark's
// time as a ratio against the baseline named by the first benchmark's label "baseline".
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace velmor::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            const double t = run.GetAdjustedRealTime();
            if (run.report_label == "baseline")
                baseline_ = t;
            results_.emplace_back(run.benchmark_name(), t);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (baseline_ <= 0)
            return;
        std::printf("\nratios against the baseline (same run):\n");
        for (const auto &[name, t] : results_)
            std::printf("  %-50s %8.2fx\n", name.c_str(), t / baseline_);
    }

private:
    double baseline_ = 0;
    std::vector<std::pair<std::string, double>> results_;
};

inline int Main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace velmor::bench
