// prsloom-md's front matter at 10,000 and 100,000 keys in each form, and in
// the hostile shapes of deep nesting and aliases that multiply: reading it is
// linear, so ten times the keys may take at most MaxRatio times as long (once
// that is long enough to measure), and no shape may pass MaxSeconds. The
// program ends with 1 when one does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "md/front_matter.h"
#include "md/md_stop.h"

namespace {

constexpr double MaxSeconds = 2.0;
constexpr double MaxRatio = 20.0;  // ten times the keys; some room for allocation and caches

std::string Yaml(int keys) {
  std::string text = "---\n";
  for (int i = 0; i < keys; ++i) text += "key" + std::to_string(i) + ": \"value\"\n";
  return text + "---\nBody\n";
}

std::string Toml(int keys) {
  std::string text = "+++\n";
  for (int i = 0; i < keys; ++i) text += "key" + std::to_string(i) + " = 'value'\n";
  return text + "+++\nBody\n";
}

std::string Json(int keys) {
  std::string text = "{";
  for (int i = 0; i < keys; ++i) text += (i ? ",\n\"key" : "\"key") + std::to_string(i) + "\": 1";
  return text + "}\nBody\n";
}

std::string Nested(int levels) {
  std::string text = "---\na: ";
  text += std::string(static_cast<std::size_t>(levels), '[');
  text += std::string(static_cast<std::size_t>(levels), ']');
  return text + "\n---\n";
}

std::string Aliases(int levels) {
  std::string text = "---\na0: &a0 [x, x]\n";
  for (int i = 1; i < levels; ++i) {
    const std::string before = "*a" + std::to_string(i - 1);
    text += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [" + before + ", " + before +
            "]\n";
  }
  return text + "---\n";
}

// Keeps the time of every run for the bounds, and shows them as usual.
class BoundReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> Seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) Seconds[run.run_name.function_name] = run.GetAdjustedRealTime() / 1e3;
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::pair<std::string, std::string>> inputs = {
      {"yaml_10000", Yaml(10000)},       {"yaml_100000", Yaml(100000)},
      {"toml_10000", Toml(10000)},       {"toml_100000", Toml(100000)},
      {"json_10000", Json(10000)},       {"json_100000", Json(100000)},
      {"nested_100000", Nested(100000)}, {"aliases_60", Aliases(60)},
  };
  for (const auto& [name, text] : inputs) {
    benchmark::RegisterBenchmark(name.c_str(), [&text = text](benchmark::State& state) {
      for (auto _ : state) {
        try {
          const prsloom::SplitPost post = prsloom::SplitFrontMatter("p.md", text);
          benchmark::DoNotOptimize(post.Fields.data());
        } catch (const prsloom::MdStop&) {
          // The hostile shapes end in a report: that is their bound.
        }
      }
    })->Unit(benchmark::kMillisecond)->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  BoundReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  int over = 0;
  for (const auto& [name, seconds] : reporter.Seconds) {
    const bool slow = seconds > MaxSeconds;
    over += slow;
    if (slow) std::printf("%s: %.2f s, over %.1f s\n", name.c_str(), seconds, MaxSeconds);
  }
  for (const char* form : {"yaml", "toml", "json"}) {
    const double small = reporter.Seconds[std::string(form) + "_10000"];
    const double large = reporter.Seconds[std::string(form) + "_100000"];
    // Below a quarter of a second the ratio is the machine's noise: a quadratic
    // reading takes seconds here (20,000 keys once took 1.3 s).
    const bool steep = small > 0 && large > MaxRatio * small && large > 0.25;
    over += steep;
    std::printf("%s: 100,000 keys take %.1f times as long as 10,000%s\n", form,
                small > 0 ? large / small : 0.0, steep ? ": not linear" : "");
  }
  return over == 0 ? 0 : 1;
}
