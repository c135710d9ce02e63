// The output filters on pages of some megabytes.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "pages/output_filters.h"

namespace prsloom {
namespace {

// Times `filter` on a fresh copy of an 8 MiB page per iteration; the copy is
// not timed.
template <typename Filter>
void TimeFilter(benchmark::State& state, Filter filter) {
  const std::string page = MakeHtmlText(std::size_t{8} << 20);
  for (auto _ : state) {
    state.PauseTiming();
    std::string text = page;
    state.ResumeTiming();
    filter(text);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// range(0): compression level.
void BM_CompressText(benchmark::State& state) {
  const auto level = static_cast<unsigned>(state.range(0));
  TimeFilter(state, [level](std::string& text) { CompressText(text, level); });
}
BENCHMARK(BM_CompressText)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_LowercaseTags(benchmark::State& state) {
  TimeFilter(state, [](std::string& text) { LowercaseTags(text); });
}
BENCHMARK(BM_LowercaseTags)->Unit(benchmark::kMillisecond);

// Both filters as a page gets them: range(0) is the compression level, with /l.
void BM_ApplyOutputFilters(benchmark::State& state) {
  const auto level = static_cast<unsigned>(state.range(0));
  TimeFilter(state, [level](std::string& text) { ApplyOutputFilters(text, level, true); });
}
BENCHMARK(BM_ApplyOutputFilters)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace prsloom
