// A whole run over a small generated site: a listing of pages, each from a
// template with site variables and a header and footer through file references.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench_support.h"
#include "text/run_state.h"
#include "run/program.h"
#include "text/console.h"

namespace prsloom {
namespace {

void WriteSite(std::size_t pages) {
  std::string site = "header=header.tpl\r\nfooter=footer.tpl\r\n";
  std::string body = "~header~\r\n";
  for (std::size_t k = 0; k < 20; ++k) {
    site += Numbered("s", k) + Numbered("=site value ", k) + "\r\n";
    body += "<P>" + MakeHtmlText(180) + Numbered("^s", k) + "^</P>\r\n";
  }
  body += "<H1>^page^</H1>^page^\r\n~footer~\r\n";
  std::string list;
  for (std::size_t k = 0; k < pages; ++k) list += Numbered("p", k) + "\r\n";
  WriteBenchFile("all.mak", "%site.var\r\n@page=pages.lst#page.mak\r\n");
  WriteBenchFile("page.mak", "~page.tpl>out/^page^.html\r\n");
  WriteBenchFile("site.var", site);
  WriteBenchFile("pages.lst", list);
  WriteBenchFile("page.tpl", body);
  WriteBenchFile("header.tpl", MakeHtmlText(1000));
  WriteBenchFile("footer.tpl", MakeHtmlText(1000));
  std::filesystem::create_directory("out");
}

// range(0): pages in the listing.
void BM_WholeRun(benchmark::State& state) {
  EnterScratchFolder("whole-run");
  WriteSite(static_cast<std::size_t>(state.range(0)));
  std::string log;
  for (auto _ : state) {
    ResetRunState();
    log.clear();
    CaptureOut(&log);
    const int status = RunProgram({});
    CaptureOut(nullptr);
    if (status != 0) state.SkipWithError("the run failed");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_WholeRun)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace prsloom
