// prsloom-md's promise to prsloom: the input is a post, prsloom-md converts
// it in-process, and prsloom's own LoadVarFile must read the variable file
// without a stop; "^body^" must then expand to the library's HTML and every
// front-matter value to its HTML-escaped text, with the escapes that keep
// them from being read as syntax.
// The first byte chooses the options: smart punctuation, highlighting,
// heading ids, footnotes, drafts, a list with a taxonomy of "tags", and the
// levels of the table of contents. Highlighting and heading ids must change
// nothing but what the manual says: with the spans of highlighted code and
// the ids and links of headings taken out, the HTML is the same as without.
// A stop of prsloom-md (bad front matter, a value too long) is a normal
// outcome; a crash, a sanitizer report or a difference is a finding.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "base/html_escape.h"
#include "fuzz_support.h"
#include "text/run_state.h"
#include "md/front_matter.h"
#include "md/markdown.h"
#include "md/md_program.h"
#include "md/var_text.h"
#include "text/console.h"
#include "text/disk.h"
#include "text/fatal_stop.h"
#include "text/string_ops.h"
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

struct Choice {
  std::vector<std::string> Args;
  prsloom::MarkdownOptions Markdown;
  bool Drafts = false;
  bool Taxonomy = false;
};

Choice ChoiceOf(unsigned char bits) {
  Choice choice;
  choice.Markdown.Smart = (bits & 1) != 0;
  choice.Markdown.Highlight = (bits & 2) == 0;
  choice.Markdown.HeadingIds = (bits & 4) == 0;
  choice.Markdown.Footnotes = (bits & 8) == 0;
  choice.Drafts = (bits & 16) != 0;
  choice.Taxonomy = (bits & 32) != 0;
  if (choice.Markdown.Smart) choice.Args.push_back("--smart");
  if (!choice.Markdown.Highlight) choice.Args.push_back("--no-highlight");
  if (!choice.Markdown.HeadingIds) choice.Args.push_back("--no-heading-ids");
  if (!choice.Markdown.Footnotes) choice.Args.push_back("--no-footnotes");
  if (choice.Drafts) choice.Args.push_back("--drafts");
  // Posts dated later, or expired, are converted: the clock decides nothing here.
  choice.Args.push_back("--future");
  if (choice.Taxonomy)
    choice.Args.insert(choice.Args.end(), {"--list", "p.lst", "--taxonomy", "tags"});
  if ((bits & 64) != 0) {
    choice.Args.insert(choice.Args.end(), {"--toc-levels", "1-6"});
    choice.Markdown.TocLowest = 1;
    choice.Markdown.TocHighest = 6;
  }
  choice.Args.push_back("p.md");
  return choice;
}

// `html` with what highlighting and heading ids add taken out: every tag
// between a code block's opening and its end, a heading's id and its link.
std::string WithoutAdditions(std::string html) {
  static const std::regex heading("<h([1-6]) id=\"[^\"]*\">");
  static const std::regex anchor("<a class=\"anchor\" href=\"#[^\"]*\">#</a>(</h[1-6]>)");
  html = std::regex_replace(html, heading, "<h$1>");
  html = std::regex_replace(html, anchor, "$1");
  const std::string open = "<pre><code class=\"language-", close = "</code></pre>";
  for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at)) {
    const std::size_t start = html.find('>', at + open.size());
    const std::size_t end = html.find(close, start);
    if (start == std::string::npos || end == std::string::npos) break;
    std::string text;
    for (std::size_t i = start + 1; i < end; ++i) {
      const std::size_t tagEnd = html[i] == '<' ? html.find('>', i) : std::string::npos;
      if (tagEnd != std::string::npos && tagEnd < end) {
        i = tagEnd;
      } else {
        text += html[i];
      }
    }
    html.replace(start + 1, end - start - 1, text);
    at = start + 1 + text.size();
  }
  return html;
}

// True when the post is left out without --drafts: a draft, or unpublished.
bool IsDraft(const prsloom::SplitPost& split) {
  for (const prsloom::FrontField& field : split.Fields) {
    const bool draft = prsloom::EqualIgnoringAsciiCase(field.Key, "draft");
    const bool published = prsloom::EqualIgnoringAsciiCase(field.Key, "published");
    if (!draft && !published) continue;
    for (const char* yes : {"true", "yes", "1"}) {
      if (draft && prsloom::EqualIgnoringAsciiCase(field.Value, yes)) return true;
    }
    for (const char* no : {"false", "no", "0"}) {
      if (published && prsloom::EqualIgnoringAsciiCase(field.Value, no)) return true;
    }
  }
  return false;
}

// Every term file named by the taxonomy's lists loads in prsloom.
void CheckTaxonomy() {
  std::string index;
  try {
    index = prsloom::ReadWholeFile("tags.lst");
  } catch (const prsloom::FatalStop&) {
    Finding("no tags.lst", "");
  }
  for (std::size_t start = 0; start < index.size();) {
    const std::size_t end = index.find("\r\n", start);
    if (end == std::string::npos) Finding("a line of tags.lst without CR LF", index);
    const std::string slug = index.substr(start, end - start);
    if (slug.empty() || slug.find_first_of("/^~") != std::string::npos) Finding("a slug", slug);
    try {
      prsloom::LoadVarFile("tags/" + slug + ".var");
    } catch (const prsloom::FatalStop&) {
      Finding("prsloom stops on a term's file", slug);
    }
    start = end + 2;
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
  if (size == 0) return 0;
  const Choice choice = ChoiceOf(data[0]);
  const std::string post(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (::mkdir(runFolder.c_str(), 0755) != 0) std::abort();
  prsloom::EnterFolder(runFolder);
  prsloom::PutFile("p.md", post);

  std::string ignored;
  prsloom::CaptureOut(&ignored);
  const int status = prsloom::RunMdProgram(choice.Args);
  if (status != 0 && status != 1) Finding("exit status", std::to_string(status));
  if (status == 0 && !prsloom::IsRegularFile("p.var")) {
    const prsloom::SplitPost split = prsloom::SplitFrontMatter("p.md", post);
    if (choice.Drafts || !IsDraft(split)) {
      Finding("no variable file for a post that is no draft", "");
    }
  } else if (status == 0) {
    prsloom::ResetRunState();
    prsloom::CaptureOut(&ignored);
    try {
      prsloom::LoadVarFile("p.var");
    } catch (const prsloom::FatalStop&) {
      Finding("prsloom stops on the written file", ignored);
    }
    const prsloom::SplitPost split = prsloom::SplitFrontMatter("p.md", post);
    const std::string html = prsloom::RenderMarkdown(split.Body, choice.Markdown).Html;
    if (Expand("body") != Protected(html, true)) Finding("the body differs", html);
    prsloom::MarkdownOptions plain = choice.Markdown;
    plain.Highlight = plain.HeadingIds = false;
    const std::string plainHtml = prsloom::RenderMarkdown(split.Body, plain).Html;
    if (WithoutAdditions(html) != WithoutAdditions(plainHtml)) {
      Finding("highlighting or heading ids changed more than they add", html);
    }
    if (choice.Taxonomy) CheckTaxonomy();
    for (const prsloom::FrontField& field : split.Fields) {
      if (Expand(field.Key) != Protected(prsloom::EscapeHtml(field.Value, "'"), false)) {
        Finding("a front-matter value differs", field.Key);
      }
    }
  }
  prsloom::CaptureOut(nullptr);
  prsloom::EnterFolder(startFolder);
  prsloom::RemoveTree(runFolder);
  return 0;
}
