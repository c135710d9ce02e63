#include "md/highlight.h"

#include <srchilite/formatter.h>
#include <srchilite/formattermanager.h>
#include <srchilite/langdefmanager.h>
#include <srchilite/langmap.h>
#include <srchilite/regexrulefactory.h>
#include <srchilite/settings.h>
#include <srchilite/sourcehighlighter.h>
#include <srchilite/versions.h>

#include <boost/regex/config.hpp>
#include <boost/version.hpp>

#include <exception>
#include <map>
#include <memory>
#include <mutex>

#include "md/headings.h"
#include "md/md_disk.h"

namespace prsloom {

namespace {

// The elements that the library's language definitions name and that get a
// class of their own; the tokens of any other element stay plain text.
const char* const Elements[] = {"keyword",     "type",       "usertype",    "string",    "regexp",
                                "specialchar", "comment",    "number",      "preproc",   "symbol",
                                "function",    "cbracket",   "todo",        "classname", "variable",
                                "label",       "predef_var", "predef_func", "property",  "selector",
                                "value",       "url",        "atom",        "path"};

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

// What the library shares between calls. Its reader of language definitions
// keeps global state, so every definition is read under `Loading`. A state
// machine is only read while highlighting (a highlighter keeps its own
// position and copies a state before filling in its back references), so
// threads may share one; but each search then counts a reference on the
// shared regex, and with a thread per core that count's cache line is fought
// over. So each thread builds its own, when `Loading` is free, and uses the
// shared first one (`Built`, under `Sharing`) rather than wait for it.
struct Library {
  std::mutex Loading;
  bool Ready = false;
  std::string DataDir;
  std::unique_ptr<srchilite::LangMap> Languages;
  srchilite::RegexRuleFactory Rules;
  std::unique_ptr<srchilite::LangDefManager> Definitions;
  std::mutex Sharing;
  std::map<std::string, srchilite::HighlightStatePtr, std::less<>> Built;  // null: unknown
};

Library& SharedLibrary() {
  static Library library;
  static std::once_flag opened;
  std::call_once(opened, [] {
    try {
      library.DataDir = srchilite::Settings::retrieveDataDir();
      if (KindOfPath(library.DataDir + "/lang.map") != PathKind::File) return;
      library.Languages = std::make_unique<srchilite::LangMap>(library.DataDir, "lang.map");
      library.Languages->open();
      library.Definitions = std::make_unique<srchilite::LangDefManager>(&library.Rules);
      library.Ready = true;
    } catch (const std::exception&) {
      library.Ready = false;  // unreadable definitions: no highlighting
    }
  });
  return library;
}

struct ThreadHighlighter {
  std::string* Out = nullptr;
  srchilite::FormatterManager Formatters;
  struct Known {
    srchilite::HighlightStatePtr State;  // null: a language the library does not know
    bool Own = false;                    // false: the shared one, until this thread builds its own
  };
  std::map<std::string, Known, std::less<>> States;

  ThreadHighlighter() : Formatters(srchilite::FormatterPtr(new SpanFormatter(&Out, ""))) {
    for (const char* element : Elements) {
      Formatters.addFormatter(element,
                              srchilite::FormatterPtr(new SpanFormatter(
                                  &Out, std::string("<span class=\"hl-") + element + "\">")));
    }
  }
};

ThreadHighlighter& ThisThreadsHighlighter() {
  thread_local ThreadHighlighter highlighter;
  return highlighter;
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

// Reads the definition of `language`, with `Loading` held: null when the
// library does not know the language or cannot read its definition.
srchilite::HighlightStatePtr BuildState(Library& library, const std::string& language) {
  try {
    const std::string file = library.Languages->getMappedFileName(language);
    if (!file.empty()) return library.Definitions->buildHighlightState(library.DataDir, file);
  } catch (const std::exception&) {
    // a definition the library cannot read: plain
  }
  return nullptr;
}

// The first state built for `language` by any thread, once there is one.
const srchilite::HighlightStatePtr* SharedState(Library& library, const std::string& language) {
  std::lock_guard<std::mutex> hold(library.Sharing);
  const auto built = library.Built.find(language);
  return built == library.Built.end() ? nullptr : &built->second;  // map nodes stay put
}

srchilite::HighlightStatePtr BuildOwnState(Library& library, const std::string& language) {
  srchilite::HighlightStatePtr state = BuildState(library, language);
  std::lock_guard<std::mutex> hold(library.Sharing);
  library.Built.emplace(language, state);  // kept if another thread's came first
  return state;
}

// The state machine of `language` for this thread: its own once built, the
// shared one while another thread is reading a definition.
srchilite::HighlightStatePtr StateFor(const std::string& language, ThreadHighlighter& local) {
  const auto known = local.States.find(language);
  if (known != local.States.end() && known->second.Own) return known->second.State;
  Library& library = SharedLibrary();
  if (!library.Ready) return nullptr;
  std::unique_lock<std::mutex> loading(library.Loading, std::try_to_lock);
  if (!loading.owns_lock()) {
    if (known != local.States.end()) return known->second.State;
    if (const srchilite::HighlightStatePtr* shared = SharedState(library, language)) {
      local.States[language] = {*shared, !*shared};
      return *shared;
    }
    loading.lock();
    if (const srchilite::HighlightStatePtr* shared = SharedState(library, language)) {
      local.States[language] = {*shared, !*shared};
      return *shared;
    }
  }
  const srchilite::HighlightStatePtr state = BuildOwnState(library, language);
  local.States[language] = {state, true};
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

void HighlightLines(std::string_view code, srchilite::HighlightStatePtr state,
                    ThreadHighlighter& local) {
  srchilite::SourceHighlighter highlighter(state);
  highlighter.setFormatterManager(&local.Formatters);
  highlighter.setOptimize(true);
  std::string line;  // one buffer for every line: the library takes a std::string
  std::size_t start = 0;
  while (start < code.size()) {
    std::size_t end = code.find('\n', start);
    const bool ended = end != std::string_view::npos;
    if (!ended) end = code.size();
    line.assign(code.substr(start, end - start));
    highlighter.highlightParagraph(line);
    if (ended) *local.Out += '\n';
    start = end + 1;
  }
}

}  // namespace

}  // namespace prsloom

// The regex library takes a 4 KiB block of backtracking stack for every
// search and gives it back after, through one cache that every thread shares;
// the library makes a search per rule and token, so with a thread per core
// most of the time went into those few contended cache lines. These take the
// place of the shared cache: each thread keeps its own blocks. A block is
// still got with operator new and dropped with operator delete, as the
// library's own cache does, so a block may go from one cache to the other.
// Newer versions build the regex library into its users, where nothing can
// take its place; there the shared cache stays.
#if defined(BOOST_REGEX_NON_RECURSIVE) && BOOST_VERSION < 107600
namespace {

class ThreadBlocks {
 public:
  ThreadBlocks() = default;
  ThreadBlocks(const ThreadBlocks&) = delete;
  ThreadBlocks& operator=(const ThreadBlocks&) = delete;
  ~ThreadBlocks() {
    for (std::size_t i = 0; i < count_; ++i) ::operator delete(blocks_[i]);
    count_ = 0;
    closed_ = true;
  }
  void* Take() {
    if (count_ > 0) return blocks_[--count_];
    return ::operator new(BOOST_REGEX_BLOCKSIZE);
  }
  void Give(void* block) {
    if (closed_ || count_ == MaxBlocks) {
      ::operator delete(block);
      return;
    }
    blocks_[count_++] = block;
  }

 private:
  static constexpr std::size_t MaxBlocks = 16;
  void* blocks_[MaxBlocks] = {};
  std::size_t count_ = 0;
  bool closed_ = false;
};

ThreadBlocks& ThisThreadsBlocks() {
  thread_local ThreadBlocks blocks;
  return blocks;
}

}  // namespace

namespace boost::BOOST_REGEX_DETAIL_NS {

void* BOOST_REGEX_CALL get_mem_block() { return ThisThreadsBlocks().Take(); }

void BOOST_REGEX_CALL put_mem_block(void* block) { ThisThreadsBlocks().Give(block); }

}  // namespace boost::BOOST_REGEX_DETAIL_NS
#endif

namespace prsloom {

bool HighlightCode(std::string_view language, std::string_view code, std::string& html) {
  const std::string name = LowerAscii(language);
  if (!IsLanguageName(name) || !FitsLimits(code)) return false;
  ThreadHighlighter& local = ThisThreadsHighlighter();
  const srchilite::HighlightStatePtr state = StateFor(name, local);
  if (!state) return false;
  html.clear();
  local.Out = &html;
  bool done = true;
  try {
    HighlightLines(code, state, local);
  } catch (const std::exception&) {
    done = false;  // the library gave up on a pattern: the block stays plain
  }
  local.Out = nullptr;
  return done && KeepsTheText(html, code);
}

std::string HighlighterVersion() {
  std::string version = "GNU source-highlight " + srchilite::Versions::getLibraryVersion();
  if (!SharedLibrary().Ready) version += ", no language definitions found: code stays plain";
  return version;
}

}  // namespace prsloom
