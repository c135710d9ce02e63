// prsloom-site's static copy of one file of 1 MiB and of 256 MiB: copied
// anew, found unchanged, and copied again after its last byte changed. The
// copy and the comparison go in fixed pieces, so the peak memory of each step
// must stay within MaxMemoryMiB whatever the size; the program ends with 1
// when a step is over it or its copy differs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/confined_tree.h"
#include "site_watch/site_files.h"

namespace {

namespace fs = std::filesystem;

constexpr long MaxMemoryMiB = 16;
constexpr long MiB = 1024 * 1024;
constexpr long Sizes[] = {1, 256};  // MiB

// Copies static/ into out/ of the current folder; true when it went well.
bool CopyHere() {
  prsloom::HeldFd out(open("out", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const prsloom::StaticFiles found = prsloom::ListStaticFiles("static");
  const prsloom::StaticCopy copy =
      prsloom::CopyStaticFiles("static", out.Fd, "out", found.Files, std::set<std::string>());
  return out.Fd >= 0 && copy.Failures.empty();
}

// The peak memory of one copy, in a child of its own; -1 when it failed.
long PeakMemoryMiB() {
  const pid_t child = fork();
  if (child == 0) _exit(CopyHere() ? 0 : 1);
  int status = 0;
  struct rusage usage {};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || status != 0) return -1;
  return usage.ru_maxrss / 1024;
}

void FlipLastByte(const fs::path& file) {
  std::fstream bytes(file, std::ios::binary | std::ios::in | std::ios::out);
  bytes.seekg(-1, std::ios::end);
  const char last = static_cast<char>(bytes.get() ^ 1);
  bytes.seekp(-1, std::ios::end);
  bytes.put(last);
}

bool SameFiles(const fs::path& one, const fs::path& other) {
  std::ifstream a(one, std::ios::binary), b(other, std::ios::binary);
  std::vector<char> x(MiB), y(MiB);
  while (a && b) {
    a.read(x.data(), MiB);
    b.read(y.data(), MiB);
    if (a.gcount() != b.gcount() || !std::equal(x.begin(), x.begin() + a.gcount(), y.begin()))
      return false;
  }
  return a.eof() && b.eof();
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path top = fs::temp_directory_path() / ("site_copy_bench." + std::to_string(getpid()));
  std::map<std::string, long> memory;
  int over = 0;
  for (long size : Sizes) {
    const fs::path site = top / (std::to_string(size) + "MiB");
    fs::create_directories(site / "static");
    fs::create_directories(site / "out");
    {
      std::ofstream file(site / "static" / "big.bin", std::ios::binary);
      std::vector<char> piece(MiB);
      for (long i = 0; i < size; ++i) {
        for (size_t at = 0; at < piece.size(); at += 4096) piece[at] = static_cast<char>(i + at);
        file.write(piece.data(), MiB);
      }
    }
    fs::current_path(site);
    const std::string name = std::to_string(size) + " MiB";
    memory[name + ", new"] = PeakMemoryMiB();
    memory[name + ", unchanged"] = PeakMemoryMiB();
    FlipLastByte("static/big.bin");
    memory[name + ", last byte changed"] = PeakMemoryMiB();
    if (!SameFiles("static/big.bin", "out/big.bin")) {
      std::printf("%s: the copy differs from its file\n", name.c_str());
      ++over;
    }
    benchmark::RegisterBenchmark(("unchanged/" + name).c_str(), [site](benchmark::State& state) {
      fs::current_path(site);
      for (auto _ : state) benchmark::DoNotOptimize(CopyHere());
    })->Unit(benchmark::kMillisecond)->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(top);

  std::printf("%-28s %9s\n", "static copy of one file", "peak MiB");
  for (const auto& [name, peak] : memory) {
    const bool large = peak < 0 || peak > MaxMemoryMiB;
    std::printf("%-28s %9ld%s\n", name.c_str(), peak, large ? "  over the memory bound" : "");
    over += large;
  }
  std::printf("bound: %ld MiB\n", MaxMemoryMiB);
  return over == 0 ? 0 : 1;
}
