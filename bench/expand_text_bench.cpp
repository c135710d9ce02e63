// ExpandText on texts whose references stand close together and far apart.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "vars/expand_text.h"
#include "vars/var_table.h"

namespace prsloom {
namespace {

// range(0): bytes of plain text between two references.
void BM_ExpandText(benchmark::State& state) {
  DefineBenchVars(20);
  const std::string text =
      MakeReferenceText(std::size_t{8} << 20, static_cast<std::size_t>(state.range(0)), 20);
  const std::string context = "page.tpl";
  for (auto _ : state) {
    std::string out = ExpandText(context, text);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ExpandText)->Arg(8)->Arg(48)->Arg(4096)->Unit(benchmark::kMillisecond);

// A value that refers to a value that refers to a value, and so on.
void BM_ExpandTextChain(benchmark::State& state) {
  const auto depth = static_cast<std::size_t>(state.range(0));
  DefineBenchVars(0);
  for (std::size_t k = 0; k < depth; ++k) {
    SetVar(BenchVarName(k), "x^" + BenchVarName(k + 1) + "^y");
  }
  SetVar(BenchVarName(depth), "end");
  const std::string context = "page.tpl";
  for (auto _ : state) {
    std::string out = ExpandText(context, "^v0^");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExpandTextChain)->Range(16, 1 << 16)->Complexity();

}  // namespace
}  // namespace prsloom
