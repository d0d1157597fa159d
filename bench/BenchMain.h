// A main for our benchmarks: runs them with the console reporter, then prints each benchmark's
// time as a ratio against the baseline (the benchmark labelled "baseline") of the same size.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace velmor::bench {

// The size is a benchmark's first argument ("Sort/100000/2" has 100000), so every row is
// compared with the baseline built at its own size; benchmarks without arguments share the
// argument-less baseline. With repetitions, times are means over the repetitions. Real and
// CPU time are both given: on a loaded machine the CPU ratio is the steadier one.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // Repetitions arrive one by one, or (--benchmark_report_aggregates_only) as a mean.
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            const bool single = run.run_type == Run::RT_Iteration && run.iterations != 0;
            if ((!mean && !single) || run.error_occurred)
                continue;
            const std::string name = run.run_name.str();
            auto [it, added] = indexOf_.try_emplace(name, rows_.size());
            if (added)
                rows_.push_back({name, SizeOf(run.run_name.args), {}, {}});
            Times &times = single ? rows_[it->second].times : rows_[it->second].mean;
            times.real += run.GetAdjustedRealTime();
            times.cpu += run.GetAdjustedCPUTime();
            ++times.runs;
            if (run.report_label == "baseline")
                baselines_[rows_[it->second].size] = it->second;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (baselines_.empty())
            return;
        std::printf("\nratios against the baseline of the same size (same run; means over "
                    "repetitions; real, cpu):\n");
        for (const Row &row : rows_) {
            auto base = baselines_.find(row.size);
            if (base == baselines_.end())
                base = baselines_.find("");
            if (base == baselines_.end()) {
                std::printf("  %-40s  (no baseline of this size)\n", row.name.c_str());
                continue;
            }
            const Times &b = rows_[base->second].Measured();
            const Times &t = row.Measured();
            std::printf("  %-40s %8.2fx %8.2fx\n", row.name.c_str(), t.MeanReal() / b.MeanReal(),
                        t.MeanCpu() / b.MeanCpu());
        }
    }

private:
    struct Times {
        double real = 0;
        double cpu = 0;
        int runs = 0;
        [[nodiscard]] double MeanReal() const { return real / runs; }
        [[nodiscard]] double MeanCpu() const { return cpu / runs; }
    };
    struct Row {
        std::string name;
        std::string size;
        Times times; // the repetitions
        Times mean;  // the mean reported instead of them
        [[nodiscard]] const Times &Measured() const { return times.runs > 0 ? times : mean; }
    };
    static std::string SizeOf(const std::string &args) { return args.substr(0, args.find('/')); }

    std::vector<Row> rows_;
    std::map<std::string, std::size_t> indexOf_;
    std::map<std::string, std::size_t> baselines_; // size -> row
};

inline int Main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace velmor::bench
