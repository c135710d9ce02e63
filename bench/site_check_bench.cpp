// prsloom-site check on one page of 80,000 links, in good shape and in the
// hostile shapes that once made it quadratic: broken links, bytes that are no
// UTF-8, unmatched tags, <a> nested without end in SVG, blocks nested or
// formatting left open without end. Each shape's check must stay within the
// bound of the good page (MaxSeconds, or MaxRatio times the good page on a
// slower machine) and MaxMemoryMiB at its peak; the program ends with 1 when
// a shape is over its bound.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "site/site_check.h"

namespace {

namespace fs = std::filesystem;

constexpr int Links = 80000;
constexpr double MaxSeconds = 2.0;
constexpr double MaxRatio = 1.5;
constexpr long MaxMemoryMiB = 256;

struct Shape {
  const char* Name;
  const char* Before;  // once, after <body>
  const char* Piece;   // Links times; "%d" becomes the number of the link
};

const Shape Shapes[] = {
    {"good", "", "<a href=\"index.html\">x</a>\n"},
    {"broken_links", "", "<a href=\"missing%d.html\">x</a>\n"},
    {"broken_utf8_text", "", "<a href=\"index.html\">\xff\xfe\xc3x</a>\n"},
    {"broken_utf8_links", "", "<a href=\"index\xff\xc3%d.html\">x</a>\n"},
    {"unmatched_end_tags", "", "<a href=\"index.html\">x</b></i>\n"},
    {"svg_a_unmatched_ends", "<svg>", "<a href=\"index.html\">x</g>\n"},
    {"nested_divs", "", "<div><a href=\"index.html\">x</a>\n"},
    {"formatting_reopened", "", "<p><b id=b%d><a href=\"index.html\">x</a></p>\n"},
    {"nested_font", "", "<font color=%d><a href=\"index.html\">x</a>\n"},
    {"nested_math", "", "<math><mi><a href=\"index.html\">x</a></i>\n"},
    {"nested_tables", "", "<table><tr><td><a href=\"index.html\">x</a>\n"},
};

std::string PageOf(const Shape& shape) {
  std::string page = "<!DOCTYPE html><html><head><title>t</title></head><body>\n";
  page += shape.Before;
  const std::string piece = shape.Piece;
  const size_t number = piece.find("%d");
  for (int i = 0; i < Links; ++i) {
    if (number == std::string::npos) {
      page += piece;
    } else {
      page.append(piece, 0, number).append(std::to_string(i)).append(piece, number + 2);
    }
  }
  return page + "</body></html>\n";
}

std::string MakeSite(const fs::path& top, const Shape& shape) {
  const fs::path site = top / shape.Name;
  fs::create_directories(site / "out");
  std::ofstream(site / "out" / "index.html", std::ios::binary) << PageOf(shape);
  std::ofstream(site / ".prsloom-site.log", std::ios::binary);
  return site.string();
}

prsloom::CheckReport CheckIn(const std::string& site) {
  fs::current_path(site);
  return prsloom::CheckSite(prsloom::CheckSettings{});
}

// The peak memory of one check, in a child of its own.
long PeakMemoryMiB(const std::string& site) {
  const pid_t child = fork();
  if (child == 0) {
    CheckIn(site);
    _exit(0);
  }
  int status = 0;
  struct rusage usage {};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || status != 0) return -1;
  return usage.ru_maxrss / 1024;
}

// Keeps the time of every run for the bounds, and shows them as usual.
class BoundReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> Seconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      Seconds[run.run_name.function_name] = run.GetAdjustedRealTime() / 1e3;  // from milliseconds
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const fs::path top = fs::temp_directory_path() / ("site_check_bench." + std::to_string(getpid()));
  std::map<std::string, long> memory;
  std::map<std::string, int> links;
  for (const Shape& shape : Shapes) {
    const std::string site = MakeSite(top, shape);
    memory[shape.Name] = PeakMemoryMiB(site);
    benchmark::RegisterBenchmark(shape.Name,
                                 [site, &links, &shape](benchmark::State& state) {
                                   for (auto _ : state) {
                                     const prsloom::CheckReport report = CheckIn(site);
                                     links[shape.Name] = report.Links;
                                     benchmark::DoNotOptimize(report.Errors.data());
                                   }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  BoundReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(top);

  int over = 0;
  const double good = reporter.Seconds.count("good") ? reporter.Seconds["good"] : MaxSeconds;
  const double bound = std::max(MaxSeconds, MaxRatio * good);
  std::printf("%-22s %8s %9s %7s\n", "page of 80,000 links", "seconds", "peak MiB", "links");
  for (const auto& [name, seconds] : reporter.Seconds) {
    const bool slow = seconds > bound;
    const bool large = memory[name] < 0 || memory[name] > MaxMemoryMiB;
    const bool lost = links[name] != Links;
    std::printf("%-22s %8.2f %9ld %7d%s%s%s\n", name.c_str(), seconds, memory[name], links[name],
                slow ? "  over the time bound" : "", large ? "  over the memory bound" : "",
                lost ? "  links lost" : "");
    over += slow || large || lost;
  }
  std::printf("bounds: %.2f s (%.1f s, or %.1f times the good page), %ld MiB\n", bound, MaxSeconds,
              MaxRatio, MaxMemoryMiB);
  return over == 0 ? 0 : 1;
}
