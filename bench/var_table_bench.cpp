// FindVar and SetVar as the table grows.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_support.h"
#include "vars/var_table.h"

namespace prsloom {
namespace {

// range(0): names in the table. Looks every name up, in a scattered order and
// spelled in upper case, as a reference may be.
void BM_FindVar(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  DefineBenchVars(count);
  std::vector<std::string> names;
  for (std::size_t k = 0; k < count; ++k) names.push_back(Numbered("V", (k * 7919) % count));
  std::size_t found = 0;
  for (auto _ : state) {
    for (const std::string& name : names) found += FindVar(name);
  }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_FindVar)->RangeMultiplier(10)->Range(10, 100000);

void BM_FindVarMissing(benchmark::State& state) {
  DefineBenchVars(static_cast<std::size_t>(state.range(0)));
  std::size_t found = 0;
  for (auto _ : state) found += FindVar("no such variable");
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_FindVarMissing)->RangeMultiplier(100)->Range(10, 100000);

// range(0): distinct names defined, each once, into an empty table.
void BM_SetVar(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<std::string> names;
  for (std::size_t k = 0; k < count; ++k) names.push_back(BenchVarName(k));
  for (auto _ : state) {
    DefineBenchVars(0);
    for (const std::string& name : names) SetVar(name, "value");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_SetVar)->RangeMultiplier(100)->Range(10, 100000);

}  // namespace
}  // namespace prsloom
