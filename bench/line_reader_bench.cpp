// LineReader over a file of short lines and over one of long lines.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "text/line_reader.h"

namespace prsloom {
namespace {

// range(0): bytes per line.
void BM_LineReader(benchmark::State& state) {
  EnterScratchFolder("line-reader");
  const auto lineLength = static_cast<std::size_t>(state.range(0));
  std::string file;
  while (file.size() < (std::size_t{4} << 20)) {
    file.append(lineLength, 'x');
    file += "\r\n";
  }
  WriteBenchFile("lines.lst", file);
  const std::string name = "lines.lst";
  for (auto _ : state) {
    LineReader reader = OpenLineReader(name);
    std::size_t lines = 0;
    while (!AtEnd(reader)) lines += ReadLine(reader).size() + 1;
    CloseLineReader(reader);
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_LineReader)->Arg(10)->Arg(80)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace prsloom
