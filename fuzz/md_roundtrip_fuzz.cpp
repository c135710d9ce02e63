// prsloom-md's promise to prsloom: the input is a post, prsloom-md converts
// it in-process, and prsloom's own LoadVarFile must read the variable file
// without a stop; "^body^" must then expand to the library's HTML and every
// front-matter value to its HTML-escaped text, with the escapes that keep
// them from being read as syntax.
// A stop of prsloom-md (bad front matter, a value too long) is a normal
// outcome; a crash, a sanitizer report or a difference is a finding.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "md/front_matter.h"
#include "md/markdown.h"
#include "md/md_program.h"
#include "md/var_text.h"
#include "run/run_state.h"
#include "text/console.h"
#include "text/fatal_stop.h"
#include "vars/expand_text.h"
#include "vars/var_file.h"

namespace {

std::string startFolder;
std::string runFolder;  // made afresh for every run

[[noreturn]] void Finding(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
  std::abort();
}

// What prsloom must give back for a text that prsloom-md protected, written
// out again here: the bytes that prsloom would take as syntax become
// character references (undoing them instead would be ambiguous, since raw
// HTML may hold such references itself); a body's lines end with CR LF, and
// a body line that is exactly "$" becomes "&#36;".
std::string Protected(std::string_view text, bool body) {
  std::string out;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (body && i == lineStart && text.compare(i, 2, "$\n") == 0) {
      out += "&#36;\r\n";
      lineStart = i + 2;
      ++i;
      continue;
    }
    if (c == '^') {
      out += "&#94;";
    } else if (c == '~') {
      out += "&#126;";
    } else if (c == '\r') {
      out += "&#13;";
    } else if (c == '\x1A') {
      out += "&#26;";
    } else if (c == '\n') {
      out += body ? "\r\n" : "&#10;";
      lineStart = i + 1;
    } else if (!body && c == ':' && i + 1 < text.size() && text[i + 1] == '=') {
      out += "&#58;";
    } else {
      out += c;
    }
  }
  return out;
}

std::string Expand(const std::string& name) {
  try {
    return prsloom::ExpandText("check", "^" + name + "^");
  } catch (const prsloom::FatalStop&) {
    Finding("a written value does not expand", name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  prsloom::PrepareStandardStreams();
  startFolder = prsloom::CurrentFolder();
  runFolder = prsloom::MakeTempFolder() + "/run";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string post(reinterpret_cast<const char*>(data), size);
  if (::mkdir(runFolder.c_str(), 0755) != 0) std::abort();
  prsloom::EnterFolder(runFolder);
  prsloom::PutFile("p.md", post);

  std::string ignored;
  prsloom::CaptureOut(&ignored);
  const int status = prsloom::RunMdProgram({"p.md"});
  if (status != 0 && status != 1) Finding("exit status", std::to_string(status));
  if (status == 0) {
    prsloom::ResetRunState();
    prsloom::CaptureOut(&ignored);
    try {
      prsloom::LoadVarFile("p.var");
    } catch (const prsloom::FatalStop&) {
      Finding("prsloom stops on the written file", ignored);
    }
    const prsloom::SplitPost split = prsloom::SplitFrontMatter("p.md", post);
    const std::string html = prsloom::RenderMarkdown(split.Body, prsloom::MarkdownOptions{}).Html;
    if (Expand("body") != Protected(html, true)) Finding("the body differs", html);
    for (const prsloom::FrontField& field : split.Fields) {
      if (Expand(field.Key) != Protected(prsloom::EscapeHtml(field.Value), false)) {
        Finding("a front-matter value differs", field.Key);
      }
    }
  }
  prsloom::CaptureOut(nullptr);
  prsloom::EnterFolder(startFolder);
  prsloom::RemoveTree(runFolder);
  return 0;
}
