// Checks what prsloom-serve reads from a request. The input is a target, a
// Range, an If-Modified-Since and a Host, one a line. ParseRanges must keep its
// promise (sorted, apart, inside the body, never more bytes than it) for
// bodies of several sizes, and AnswerRequest, on a small site with a secret
// beside its root and a dotted name in it, must never answer with either. The
// whole input is also checked as a request's head.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "serve/body_plan.h"
#include "serve/byte_ranges.h"
#include "serve/http_dates.h"
#include "serve/http_head.h"
#include "serve/served_host.h"
#include "serve/site_handler.h"

namespace {

using namespace prsloom;

constexpr std::size_t MaxInput = 8192;
constexpr std::string_view Secret = "secret-beside-the-root";
constexpr std::string_view Dotted = "dotted-name-inside";

void Broken(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

void CheckRanges(std::string_view header, uint64_t size) {
  std::vector<ByteRange> ranges;
  RangeAnswer answer = ParseRanges(header, size, &ranges);
  if (answer != RangeAnswer::Partial) {
    if (!ranges.empty() && answer == RangeAnswer::Unsatisfiable) Broken("ranges left behind");
    return;
  }
  if (ranges.empty() || ranges.size() > MaxRanges)
    Broken("a partial answer of no or too many ranges");
  uint64_t total = 0;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (ranges[i].First > ranges[i].Last || ranges[i].Last >= size)
      Broken("a range outside the body");
    if (i > 0 && ranges[i].First <= ranges[i - 1].Last + 1) Broken("ranges not sorted and apart");
    total += ranges[i].Last - ranges[i].First + 1;
  }
  if (total > size) Broken("more bytes than the body");
}

// The site, made once: root/ with a page, a file, a folder, a link out and a
// dotted name, and the secret beside it.
const SiteConfig& Site() {
  static SiteConfig site = [] {
    std::string folder = MakeTempFolder();
    std::string before = CurrentFolder();
    EnterFolder(folder);
    PutFile("secret.txt", Secret);
    if (mkdir("root", 0700) != 0 || mkdir("root/out", 0700) != 0) Broken("cannot make the site");
    PutFile("root/out/index.html", "<html><body>page</body></html>");
    PutFile("root/a.txt", "0123456789");
    PutFile("root/.env", Dotted);
    if (symlink("../secret.txt", "root/leak.txt") != 0 || symlink("..", "root/up") != 0)
      Broken("cannot make the links");
    EnterFolder(before);
    char* real = realpath((folder + "/root").c_str(), nullptr);
    if (real == nullptr) Broken("cannot find the site");
    std::string root(real);
    free(real);
    return OpenSite(root, "127.0.0.1", false);
  }();
  return site;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > MaxInput) return -1;  // not kept in the corpus
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts = SplitInput(input, "\n", 4);
  parts.resize(4);
  for (uint64_t bodySize : {uint64_t{0}, uint64_t{1}, uint64_t{10}, uint64_t{1} << 40})
    CheckRanges(parts[1], bodySize);
  time_t when = 0;
  ParseHttpDate(parts[2], &when);
  IsServedHost(parts[3], "0.0.0.0", 8437);
  IsServedHost(parts[3], "::", 8437);

  HttpRequest request{"GET", parts[0], {}, 8437};
  request.Headers = {{"Range", parts[1]}, {"If-Modified-Since", parts[2]}, {"Host", parts[3]}};
  HttpResponse response = AnswerRequest(request, Site(), 1);
  const uint64_t whole = BodySize(response);
  if (response.Status == 206) {
    for (const ByteRange& range : response.Ranges)
      if (range.Last >= whole) Broken("a range past the body");
  }
  BodyPlan plan = PlanBody(&response, "frame");
  std::string body;
  char buffer[4096];
  for (uint64_t at = 0; at < plan.Size;) {
    ssize_t got = ReadPlanned(plan, at, buffer, sizeof buffer);
    if (got <= 0) Broken("the body cannot be read");
    body.append(buffer, static_cast<std::size_t>(got));
    at += static_cast<uint64_t>(got);
  }
  if (body.find(Secret) != std::string::npos) Broken("the secret was served");
  if (body.find(Dotted) != std::string::npos) Broken("a dotted name was served");

  std::string head, range;
  CheckHead(input, &head, &range);
  HeadEnd(input, 0);
  return 0;
}
