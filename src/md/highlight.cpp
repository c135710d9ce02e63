#include "md/highlight.h"

#include <srchilite/formatter.h>
#include <srchilite/formattermanager.h>
#include <srchilite/langdefmanager.h>
#include <srchilite/langmap.h>
#include <srchilite/regexrulefactory.h>
#include <srchilite/settings.h>
#include <srchilite/sourcehighlighter.h>
#include <srchilite/versions.h>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "base/ascii_text.h"
#include "base/file_read.h"
#include "md/headings.h"
#include "md/shipped_languages.h"

namespace prsloom {

namespace {

// The elements that the library's language definitions name and that get a
// class of their own; the tokens of any other element stay plain text.
const char* const Elements[] = {"keyword",     "type",       "usertype",    "string",    "regexp",
                                "specialchar", "comment",    "number",      "preproc",   "symbol",
                                "function",    "cbracket",   "todo",        "classname", "variable",
                                "label",       "predef_var", "predef_func", "property",  "selector",
                                "value",       "url",        "atom",        "path",
                                "oldfile",     "newfile",    "difflines"};

// Beyond these sizes a block stays plain: the library searches each line with
// every rule of its language, so a very long line costs time with its square.
constexpr std::size_t MaxBlockBytes = std::size_t{256} << 10;
constexpr std::size_t MaxLineBytes = 2000;

// Escapes as the Markdown library escapes the text of a code block.
void AppendEscaped(std::string& out, std::string_view text) {
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* reference = nullptr;
    switch (text[i]) {
      case '&':
        reference = "&amp;";
        break;
      case '<':
        reference = "&lt;";
        break;
      case '>':
        reference = "&gt;";
        break;
      case '"':
        reference = "&quot;";
        break;
      default:
        continue;
    }
    out.append(text.data() + runStart, i - runStart);
    out += reference;
    runStart = i + 1;
  }
  out.append(text.data() + runStart, text.size() - runStart);
}

// The library hands each token to the formatter of its element; ours append
// to the text of the block being highlighted, named by `Out`.
class SpanFormatter : public srchilite::Formatter {
 public:
  SpanFormatter(std::string** out, std::string open) : out_(out), open_(std::move(open)) {}
  void format(const std::string& text, const srchilite::FormatterParams*) override {
    if (text.empty()) return;
    std::string& out = **out_;
    out += open_;
    AppendEscaped(out, text);
    if (!open_.empty()) out += "</span>";
  }

 private:
  std::string** out_;
  std::string open_;
};

// What the library keeps from one block to the next: the language map, the
// state machine of each language once read (null: a language it does not
// know), and the formatters. Its reader of definitions keeps global state,
// and a search counts references on the shared regex, so one thread of the
// process uses it: prsloom-md highlights in single-threaded worker processes.
struct Library {
  bool Opened = false;
  bool Ready = false;
  std::string DataDir;
  std::unique_ptr<srchilite::LangMap> Languages;
  srchilite::RegexRuleFactory Rules;
  std::unique_ptr<srchilite::LangDefManager> Definitions;
  std::map<std::string, srchilite::HighlightStatePtr, std::less<>> States;
  std::string* Out = nullptr;  // the text of the block being highlighted
  std::unique_ptr<srchilite::FormatterManager> Formatters;
};

Library& OpenLibrary() {
  static Library library;
  if (library.Opened) return library;
  library.Opened = true;
  try {
    library.DataDir = srchilite::Settings::retrieveDataDir();
    if (KindOfPath(library.DataDir + "/lang.map") != PathKind::File) return library;
    library.Languages = std::make_unique<srchilite::LangMap>(library.DataDir, "lang.map");
    library.Languages->open();
    library.Definitions = std::make_unique<srchilite::LangDefManager>(&library.Rules);
    library.Formatters = std::make_unique<srchilite::FormatterManager>(
        srchilite::FormatterPtr(new SpanFormatter(&library.Out, "")));
    for (const char* element : Elements) {
      library.Formatters->addFormatter(
          element, srchilite::FormatterPtr(new SpanFormatter(
                       &library.Out, std::string("<span class=\"hl-") + element + "\">")));
    }
    library.Ready = true;
  } catch (const std::exception&) {
    library.Ready = false;  // unreadable definitions: no highlighting
  }
  return library;
}

bool IsLanguageName(std::string_view name) {
  if (name.empty() || name.size() > 40) return false;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                       c == '+' || c == '.' || c == '#';
    if (!plain) return false;
  }
  return true;
}

// The state machine of `language`, read once: null when the library does
// not know the language or cannot read its definition.
srchilite::HighlightStatePtr StateFor(Library& library, const std::string& language) {
  const auto known = library.States.find(language);
  if (known != library.States.end()) return known->second;
  srchilite::HighlightStatePtr state;
  try {
    // The definitions that come with the program first, for what the library lacks.
    const std::string_view shipped = ShippedLanguageFile(language);
    static const std::string shippedFolder = ShippedLanguagesFolder();
    const std::string file =
        shipped.empty() ? library.Languages->getMappedFileName(language) : std::string(shipped);
    const std::string& folder = shipped.empty() ? library.DataDir : shippedFolder;
    if (!file.empty() && !folder.empty()) {
      state = library.Definitions->buildHighlightState(folder, file);
    }
  } catch (const std::exception&) {
    state = nullptr;  // a definition the library cannot read: plain
  }
  library.States.emplace(language, state);
  return state;
}

bool FitsLimits(std::string_view code) {
  if (code.size() > MaxBlockBytes) return false;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i <= code.size(); ++i) {
    if (i == code.size() || code[i] == '\n') {
      if (i - lineStart > MaxLineBytes) return false;
      lineStart = i + 1;
    }
  }
  return true;
}

// The text of `html` without its tags: the escaped code, if every byte of
// the code went through a formatter.
bool KeepsTheText(std::string_view html, std::string_view code) {
  std::string escaped;
  AppendEscaped(escaped, code);
  std::size_t at = 0;
  for (std::size_t i = 0; i < html.size(); ++i) {
    if (html[i] == '<') {
      i = html.find('>', i);
      if (i == std::string_view::npos) return false;
      continue;
    }
    if (at >= escaped.size() || escaped[at] != html[i]) return false;
    ++at;
  }
  return at == escaped.size();
}

void HighlightLines(std::string_view code, srchilite::HighlightStatePtr state, Library& library) {
  srchilite::SourceHighlighter highlighter(state);
  highlighter.setFormatterManager(library.Formatters.get());
  highlighter.setOptimize(true);
  std::string line;  // one buffer for every line: the library takes a std::string
  std::size_t start = 0;
  while (start < code.size()) {
    std::size_t end = code.find('\n', start);
    const bool ended = end != std::string_view::npos;
    if (!ended) end = code.size();
    line.assign(code.substr(start, end - start));
    highlighter.highlightParagraph(line);
    if (ended) *library.Out += '\n';
    start = end + 1;
  }
}

// A blog shows the same code again and again (an install line, a config):
// the blocks highlighted so far, by language and text, up to MemoBytes of
// them, so that each distinct block is highlighted once per process. A block
// gives the same spans wherever it stands, so the memo changes no byte.
constexpr std::size_t MemoBytes = std::size_t{16} << 20;

struct Memo {
  std::unordered_map<std::string, std::optional<std::string>> Blocks;  // nullopt: plain
  std::size_t Bytes = 0;
};

std::string MemoKey(std::string_view language, std::string_view code) {
  std::string key(language);
  key += '\n';
  key += code;
  return key;
}

bool HighlightOnce(const std::string& language, std::string_view code, std::string& html) {
  Library& library = OpenLibrary();
  if (!library.Ready) return false;
  const srchilite::HighlightStatePtr state = StateFor(library, language);
  if (!state) return false;
  html.clear();
  library.Out = &html;
  bool done = true;
  try {
    HighlightLines(code, state, library);
  } catch (const std::exception&) {
    done = false;  // the library gave up on a pattern: the block stays plain
  }
  library.Out = nullptr;
  return done && KeepsTheText(html, code);
}

}  // namespace

bool HighlightCode(std::string_view language, std::string_view code, std::string& html) {
  const std::string name = LowerAscii(language);
  if (!IsLanguageName(name) || !FitsLimits(code)) return false;
  static Memo memo;
  std::string key = MemoKey(name, code);
  if (const auto seen = memo.Blocks.find(key); seen != memo.Blocks.end()) {
    if (!seen->second) return false;
    html = *seen->second;
    return true;
  }
  const bool done = HighlightOnce(name, code, html);
  const std::size_t cost = key.size() + (done ? html.size() : 0);
  if (memo.Bytes + cost <= MemoBytes) {
    memo.Bytes += cost;
    memo.Blocks.emplace(std::move(key), done ? std::optional<std::string>(html) : std::nullopt);
  }
  return done;
}

std::string HighlightDefinitionsFolder() { return srchilite::Settings::retrieveDataDir(); }

std::string HighlighterVersion() {
  std::string version = "GNU source-highlight " + srchilite::Versions::getLibraryVersion();
  if (!OpenLibrary().Ready) version += ", no language definitions found: code stays plain";
  return version;
}

}  // namespace prsloom
