// Inputs for the micro-benchmarks, made from a fixed seed: texts with
// references, pages with tags and blanks, and a scratch folder for files.
#ifndef PRSLOOM_BENCH_BENCH_SUPPORT_H_
#define PRSLOOM_BENCH_BENCH_SUPPORT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace prsloom {

// `prefix` followed by the decimal digits of `k`. (Built by appending: GCC 12
// at -O3 warns falsely about "text" + std::to_string(k).)
std::string Numbered(std::string_view prefix, std::size_t k);

// The name of variable `k` among generated variables: "v" and its number.
std::string BenchVarName(std::size_t k);

// Empties the run state and defines `count` variables with short values.
void DefineBenchVars(std::size_t count);

// About `size` bytes of words and line ends with a reference to one of
// `varCount` variables after every `gap` bytes of plain text.
std::string MakeReferenceText(std::size_t size, std::size_t gap, std::size_t varCount);

// About `size` bytes of indented HTML with upper-case tags and CR LF line ends.
std::string MakeHtmlText(std::size_t size);

// A fresh empty folder under the system's temporary folder; the process enters it.
std::string EnterScratchFolder(std::string_view label);

// Writes `bytes` to `name` exactly.
void WriteBenchFile(const std::string& name, std::string_view bytes);

}  // namespace prsloom

#endif  // PRSLOOM_BENCH_BENCH_SUPPORT_H_
