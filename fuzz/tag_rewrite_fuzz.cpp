// Rewrites any bytes as a Jekyll post and as a Hugo post, as prsloom-site
// import does, and checks what its report relies on: each note's line lies in
// the text, and a tag kept whole is in the rewritten text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "site/tag_rewrite.h"

namespace {

using namespace prsloom;

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "tag_rewrite_fuzz: %s\n", what);
  std::abort();
}

void Check(std::string_view text, const TagRewrite& result) {
  unsigned long lines = 1;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  for (const TagNote& note : result.Notes) {
    Require(note.Line >= 1 && note.Line <= lines, "a note's line outside the text");
    if (note.Kept && note.Tag.size() <= 200)
      Require(result.Text.find(note.Tag) != std::string::npos, "a kept tag missing from the text");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TagContext context;
  context.RootPrefix = "../";
  context.Posts = {{"2025-01-29-a", "2025/01/29/a.html"}};
  context.Paths = {{"about.md", "about/"}, {"posts/a.md", "a/"}};
  context.Includes = {{"note.html", "<p>n</p>"}};
  Check(text, RewriteLiquid(text, 1, context));
  Check(text, RewriteShortcodes(text, 1, context));
  return 0;
}
