#include "md/md_program.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "md/front_matter.h"
#include "md/highlight.h"
#include "md/markdown.h"
#include "md/md_disk.h"
#include "md/md_version.h"
#include "md/parallel_posts.h"
#include "md/post_date.h"
#include "md/render_cache.h"
#include "md/stale_files.h"
#include "md/taxonomy.h"
#include "md/var_text.h"
#include "text/console.h"
#include "text/fatal_stop.h"
#include "text/string_ops.h"

namespace prsloom {

namespace {

constexpr char CtrlZ = 26;
// More threads than this gain nothing, and each holds a file open.
constexpr unsigned MaxJobs = 256;
constexpr std::string_view Ellipsis = "\xE2\x80\xA6";

const char* const HelpText =
    "Usage: prsloom-md [options] FILE.md|FOLDER...\n"
    "Writes one variable file per Markdown file, beside it: posts/bees.md gives\n"
    "posts/bees.var. A folder stands for its .md files, taken recursively in\n"
    "name order. @FILE reads further arguments from FILE, one per line.\n"
    "\n"
    "Options:\n"
    "  --out DIR          write the variable files into DIR instead\n"
    "  --list FILE        also write the list file FILE of the variable files\n"
    "  --sort KEY         order the list by the front-matter KEY (default: date)\n"
    "  --ascending        smallest KEY first (default: largest, so newest, first)\n"
    "  --safe             drop raw HTML and javascript: links, for content from others\n"
    "  --raw-values       keep front-matter values as written, not HTML-escaped\n"
    "  --no-front-matter  take every file whole as Markdown\n"
    "  --drafts           convert posts marked \"draft: true\" too (default: leave them out)\n"
    "  --taxonomy KEY     with --list: a page's worth of lists per term of the list KEY,\n"
    "                     in KEY.lst, KEY/TERM.var, KEY/TERM.lst and KEY/of/SLUG.lst\n"
    "  --toc-levels N-M   the heading levels in \"toc\" (default 2-3)\n"
    "  --date-format FMT  strftime format of \"date_display\" (default %-d %B %Y)\n"
    "  --smart            typographic quotes, dashes and ellipses\n"
    "  --no-highlight     leave code blocks plain\n"
    "  --no-heading-ids   leave headings without ids and links\n"
    "  --no-footnotes     take [^1] as text\n"
    "  --style-sheet      print the CSS for highlighted code\n"
    "  --memory MIB       the memory one post may take while it is converted (default 128)\n"
    "  --jobs N           convert N posts at once (default: one per core)\n"
    "  --inputs           print the Markdown files that would be converted; write nothing\n"
    "  --help, --version\n";

// Posts handed to a thread at once where most take a look at the cache and
// a file's stamp, and little else.
constexpr std::size_t QuickBatch = 32;

// Words a minute of the reading time.
constexpr std::size_t ReadingSpeed = 230;

struct MdOptions {
  std::vector<std::string> Inputs;
  std::string OutDir;
  std::string ListFile;
  std::string SortKey = "date";
  std::vector<std::string> Taxonomies;
  std::string DateFormat = "%-d %B %Y";
  bool Ascending = false;
  bool RawValues = false;
  bool FrontMatter = true;
  bool Drafts = false;
  bool ListInputs = false;
  MarkdownOptions Markdown = DefaultMarkdown();
  unsigned Jobs = 0;  // 0 until parsed: one per core
  bool Help = false;
  bool Version = false;
  bool StyleSheet = false;

  static MarkdownOptions DefaultMarkdown() {
    MarkdownOptions markdown;
    markdown.HeadingIds = markdown.Footnotes = markdown.Highlight = true;
    return markdown;
  }
};

// A post as read from its file; the run keeps only a KeptPost of it.
struct Post {
  std::string Source;   // the Markdown file, as named
  std::string VarName;  // the variable file it gives
  std::string Slug;
  std::vector<FrontField> Fields;
  bool Draft = false;  // "draft: true"
  bool Listed = true;  // not "list: false"
};

[[noreturn]] void Stop(std::string_view text) {
  std::string report = "prsloom-md: ";
  report += text;
  throw FatalStop{report};
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The lines of a response file are arguments as they stand: no quoting, no
// expansion. LF or CR LF ends a line; empty lines are left out.
void AppendResponseFile(const std::string& name, std::vector<std::string>& args) {
  const std::string bytes = ReadFileBytes(name);
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) args.push_back(line);
    start = end + 1;
  }
}

std::vector<std::string> ExpandResponseFiles(const std::vector<std::string>& args) {
  std::vector<std::string> expanded;
  bool optionsDone = false;
  for (const std::string& arg : args) {
    if (!optionsDone && arg.size() > 1 && arg[0] == '@') {
      AppendResponseFile(arg.substr(1), expanded);
    } else {
      if (arg == "--") optionsDone = true;
      expanded.push_back(arg);
    }
  }
  return expanded;
}

const std::string& OptionValue(const std::vector<std::string>& args, std::size_t& i) {
  if (i + 1 >= args.size()) Stop(Printable(args[i]) + " needs a value (see prsloom-md --help)");
  return args[++i];
}

// The decimal number `text` from 1 to `most`; stops with "OPTION TEXT: not a
// number of WHAT from 1 to MOST" otherwise.
std::size_t WholeNumberOf(const std::string& text, std::string_view option, std::string_view what,
                          std::size_t most) {
  std::size_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9' || number > most) {
      number = 0;
      break;
    }
    number = number * 10 + static_cast<std::size_t>(c - '0');
  }
  if (number == 0 || number > most) {
    Stop(std::string(option) + " " + Printable(text) + ": not a number of " + std::string(what) +
         " from 1 to " + DecimalText(most));
  }
  return number;
}

// "N-M" or "N", levels from 1 to 6.
void ParseTocLevels(const std::string& text, MarkdownOptions& markdown) {
  const bool one = text.size() == 1;
  const bool range = text.size() == 3 && text[1] == '-';
  const int lowest = text.empty() ? 0 : text[0] - '0';
  const int highest = range ? text[2] - '0' : lowest;
  if ((!one && !range) || lowest < 1 || highest > 6 || lowest > highest) {
    Stop("--toc-levels " + Printable(text) + ": not N or N-M with levels from 1 to 6");
  }
  markdown.TocLowest = lowest;
  markdown.TocHighest = highest;
}

MdOptions ParseOptions(const std::vector<std::string>& args) {
  MdOptions options;
  bool optionsDone = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsDone || arg.empty() || arg[0] != '-' || arg == "-") {
      options.Inputs.push_back(arg);
    } else if (arg == "--") {
      optionsDone = true;
    } else if (arg == "--out") {
      options.OutDir = OptionValue(args, i);
    } else if (arg == "--list") {
      options.ListFile = OptionValue(args, i);
    } else if (arg == "--sort") {
      options.SortKey = OptionValue(args, i);
      if (!IsUsableKey(options.SortKey)) {
        Stop("--sort " + Printable(options.SortKey) + ": not a front-matter key");
      }
    } else if (arg == "--memory") {
      options.Markdown.Budget = WholeNumberOf(OptionValue(args, i), "--memory", "MiB", 1000000)
                                << 20;
    } else if (arg == "--jobs") {
      options.Jobs =
          static_cast<unsigned>(WholeNumberOf(OptionValue(args, i), "--jobs", "threads", MaxJobs));
    } else if (arg == "--taxonomy") {
      options.Taxonomies.push_back(OptionValue(args, i));
      if (!IsUsableKey(options.Taxonomies.back())) {
        Stop("--taxonomy " + Printable(options.Taxonomies.back()) + ": not a front-matter key");
      }
    } else if (arg == "--toc-levels") {
      ParseTocLevels(OptionValue(args, i), options.Markdown);
    } else if (arg == "--date-format") {
      options.DateFormat = OptionValue(args, i);
    } else if (arg == "--drafts") {
      options.Drafts = true;
    } else if (arg == "--smart") {
      options.Markdown.Smart = true;
    } else if (arg == "--no-highlight") {
      options.Markdown.Highlight = false;
    } else if (arg == "--no-heading-ids") {
      options.Markdown.HeadingIds = false;
    } else if (arg == "--no-footnotes") {
      options.Markdown.Footnotes = false;
    } else if (arg == "--style-sheet") {
      options.StyleSheet = true;
    } else if (arg == "--ascending") {
      options.Ascending = true;
    } else if (arg == "--safe") {
      options.Markdown.Safe = true;
    } else if (arg == "--raw-values") {
      options.RawValues = true;
    } else if (arg == "--no-front-matter") {
      options.FrontMatter = false;
    } else if (arg == "--inputs") {
      options.ListInputs = true;
    } else if (arg == "--help" || arg == "-h") {
      options.Help = true;
    } else if (arg == "--version") {
      options.Version = true;
    } else {
      Stop("unknown option " + Printable(arg) + " (see prsloom-md --help)");
    }
  }
  if (!options.Taxonomies.empty() && options.ListFile.empty()) {
    Stop("--taxonomy needs --list: its pages list the posts of the list");
  }
  if (options.Jobs == 0) options.Jobs = std::min(CoresAvailable(), MaxJobs);
  return options;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The names of the Markdown files of a run, packed one after the other: a
// run of many posts holds them all from its start to its end.
struct NameList {
  std::string Bytes;
  std::vector<std::size_t> Ends;

  std::size_t size() const { return Ends.size(); }
  bool empty() const { return Ends.empty(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t start = i == 0 ? 0 : Ends[i - 1];
    return std::string_view(Bytes).substr(start, Ends[i] - start);
  }
  void push_back(std::string_view name) {
    Bytes += name;
    Ends.push_back(Bytes.size());
  }
};

// A folder's .md files, and those of its folders, in name order; names that
// start with "." (hidden files, our own temporary files) are passed over.
void CollectFolder(const std::string& folder, NameList& files) {
  VisitFolderEntries(folder, [&](const std::string& entry, PathKind kind) {
    if (entry[0] == '.') return;
    std::string name = JoinPath(folder, entry);
    if (kind == PathKind::Folder) {
      CollectFolder(name, files);
    } else if (kind == PathKind::File && EndsWith(entry, ".md")) {
      files.push_back(name);
    }
  });
}

NameList CollectInputs(const std::vector<std::string>& inputs) {
  NameList files;
  for (const std::string& input : inputs) {
    switch (KindOfPath(input)) {
      case PathKind::Folder:
        CollectFolder(input, files);
        break;
      case PathKind::File:
        files.push_back(input);
        break;
      case PathKind::Missing:
        Stop(Printable(input) + ": no such file or folder");
      case PathKind::Other:
        Stop(Printable(input) + ": not a file or folder");
    }
  }
  if (inputs.size() > 1) {
    // A file named twice is converted once, where it was first named.
    NameList unique;
    std::unordered_set<std::string_view> seen;
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (seen.insert(files[i]).second) unique.push_back(files[i]);
    }
    files = std::move(unique);
  }
  files.Bytes.shrink_to_fit();
  files.Ends.shrink_to_fit();
  return files;
}

std::string StemOf(const std::string& source) {
  const std::size_t slash = source.rfind('/');
  std::string stem = slash == std::string::npos ? source : source.substr(slash + 1);
  if (EndsWith(stem, ".md")) stem.resize(stem.size() - 3);
  return stem;
}

std::string VarNameOf(const std::string& source, const MdOptions& options) {
  if (!options.OutDir.empty()) return JoinPath(options.OutDir, StemOf(source) + ".var");
  return (EndsWith(source, ".md") ? source.substr(0, source.size() - 3) : source) + ".var";
}

const FrontField* FindField(const Post& post, std::string_view key) {
  for (const FrontField& field : post.Fields) {
    if (EqualIgnoringAsciiCase(field.Key, key)) return &field;
  }
  return nullptr;
}

[[noreturn]] void StopAtField(const Post& post, const FrontField& field, std::string_view why) {
  std::string report =
      Printable(post.Source) + ":" + DecimalText(field.Line) + ": \"" + field.Key + "\" ";
  report += why;
  throw FatalStop{report};
}

// A yes-or-no key: true, yes or 1; false, no or 0; any case; empty or
// missing gives `absent`.
bool FlagOf(const Post& post, std::string_view key, bool absent) {
  const FrontField* field = FindField(post, key);
  if (field == nullptr || field->Value.empty()) return absent;
  for (const char* yes : {"true", "yes", "1"}) {
    if (EqualIgnoringAsciiCase(field->Value, yes)) return true;
  }
  for (const char* no : {"false", "no", "0"}) {
    if (EqualIgnoringAsciiCase(field->Value, no)) return false;
  }
  StopAtField(post, *field, "takes true, yes or 1, or false, no or 0");
}

// The post `source` whose front matter is `fields`.
Post PostOf(const std::string& source, std::vector<FrontField> fields, const MdOptions& options) {
  Post post;
  post.Source = source;
  post.VarName = VarNameOf(source, options);
  post.Slug = StemOf(source);
  post.Fields = std::move(fields);
  post.Draft = FlagOf(post, "draft", false);
  post.Listed = FlagOf(post, "list", true);
  return post;
}

// Reads the post `source`; with `body`, gives its Markdown after the front
// matter there too.
Post ReadPost(const std::string& source, const MdOptions& options, std::string* body = nullptr) {
  std::string text = ReadFileBytes(source);
  std::vector<FrontField> fields;
  if (options.FrontMatter) {
    SplitPost split = SplitFrontMatter(source, text);
    fields = std::move(split.Fields);
    // The body is the end of the text: cut the front matter off in place.
    text.erase(0, text.size() - split.Body.size());
  }
  if (body != nullptr) *body = std::move(text);
  return PostOf(source, std::move(fields), options);
}

// A taxonomy key of a post: its terms, and its line for reports.
struct KeptTerms {
  std::vector<std::string> Terms;
  unsigned long Line = 0;
};

// Bytes that live as long as the run, packed into large blocks: a post's few
// small values would each cost a block of the allocator's own, with its
// overhead.
class ByteStore {
 public:
  // Room for `size` bytes, kept until the store goes.
  char* Room(std::size_t size) {
    if (size > left_) {
      const std::size_t block = std::max(size, BlockSize);
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(block));
      next_ = blocks_.back().get();
      left_ = block;
    }
    char* room = next_;
    next_ += size;
    left_ -= size;
    return room;
  }

 private:
  static constexpr std::size_t BlockSize = std::size_t{256} << 10;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  std::size_t left_ = 0;
};

// How a post came to the run: the print of its Markdown file, taken before
// it was read, and whether its front matter came from the cache, the file
// itself left unread.
struct PostOrigin {
  std::uint64_t MdPrint = 0;
  bool FromCache = false;
};

// What the run keeps of a post from its reading to its writing: its file
// name, in the run's list of names, and what the lists and the files of
// other posts take from it, packed in a store, so that the memory of a run
// grows little with its posts. The
// rest of the post is read again on the thread that writes its file. A value
// that a list or another post's file needs must be kept here.
class KeptPost {
 public:
  // `source` names the post's file, and lasts as long as the KeptPost.
  KeptPost(std::string_view source, const Post& post, const PostOrigin& origin,
           const MdOptions& options, ByteStore& store)
      : source_(source.data()),
        mdPrint_(origin.MdPrint),
        sourceSize_(static_cast<std::uint32_t>(source.size())),
        listed_(post.Listed),
        fromCache_(origin.FromCache) {
    const FrontField* title = FindField(post, "title");
    const FrontField* sortBy = FindField(post, options.SortKey);
    const std::string_view parts[] = {title ? title->Value : std::string_view(),
                                      sortBy ? sortBy->Value : std::string_view()};
    hasTitle_ = title != nullptr;
    titleSize_ = static_cast<std::uint32_t>(parts[0].size());
    sortSize_ = static_cast<std::uint32_t>(parts[1].size());
    char* next = store.Room(titleSize_ + sortSize_);
    packed_ = next;
    for (const std::string_view part : parts) next = std::copy(part.begin(), part.end(), next);
    if (options.Taxonomies.empty()) return;
    terms_ = std::make_unique<std::vector<KeptTerms>>();
    for (const std::string& key : options.Taxonomies) {
      const FrontField* field = FindField(post, key);
      terms_->push_back(field ? KeptTerms{ItemsOf(*field), field->Line} : KeptTerms{});
    }
  }

  std::string Source() const { return std::string(source_, sourceSize_); }
  std::string Slug() const { return StemOf(Source()); }
  std::string VarName(const MdOptions& options) const { return VarNameOf(Source(), options); }
  // The "title" value, or nullopt for a post without one.
  std::optional<std::string_view> Title() const {
    if (!hasTitle_) return std::nullopt;
    return std::string_view(packed_, titleSize_);
  }
  // The value of the sort key, empty for a post without it.
  std::string_view SortValue() const {
    return std::string_view(packed_ + titleSize_, sortSize_);
  }
  bool Listed() const { return listed_; }
  // The terms of the n-th --taxonomy key.
  const KeptTerms& Terms(std::size_t n) const { return (*terms_)[n]; }
  std::uint64_t MdPrint() const { return mdPrint_; }
  // True when the post's Markdown file was not read: the cache vouched for it.
  bool FromCache() const { return fromCache_; }

 private:
  const char* source_ = nullptr;
  const char* packed_ = nullptr;  // the title, then the sort key's value
  std::uint64_t mdPrint_ = 0;
  std::uint32_t sourceSize_ = 0;  // a name, a title and a value are far smaller than 4 GiB
  std::uint32_t titleSize_ = 0;
  std::uint32_t sortSize_ = 0;
  bool hasTitle_ = false;
  bool listed_ = true;
  bool fromCache_ = false;
  std::unique_ptr<std::vector<KeptTerms>> terms_;  // only with --taxonomy
};

// The first two of `count` names, by number, that are equal, from the
// smallest name that is given twice; none when all differ. Sorts hashes, so
// that the names need not be held at once.
std::optional<std::pair<std::size_t, std::size_t>> FirstTwins(
    std::size_t count, const std::function<std::string(std::size_t)>& nameOf) {
  std::vector<std::pair<std::size_t, std::size_t>> hashes;  // hash, number
  hashes.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    hashes.push_back({std::hash<std::string>{}(nameOf(i)), i});
  std::sort(hashes.begin(), hashes.end());
  std::optional<std::pair<std::size_t, std::size_t>> twins;
  std::string twinName;
  // Equal names have equal hashes: each run of equal hashes, in number order,
  // holds every post of its names.
  for (std::size_t start = 0, end = 0; start < hashes.size(); start = end) {
    for (end = start + 1; end < hashes.size() && hashes[end].first == hashes[start].first; ++end) {
    }
    for (std::size_t a = start; a + 1 < end; ++a) {
      const std::string name = nameOf(hashes[a].second);
      if (twins && name >= twinName) continue;
      for (std::size_t b = a + 1; b < end; ++b) {
        if (nameOf(hashes[b].second) == name) {
          twins = std::pair(hashes[a].second, hashes[b].second);
          twinName = name;
          break;
        }
      }
    }
  }
  return twins;
}

void RequireDistinctVarNames(const std::vector<KeptPost>& posts, const MdOptions& options) {
  const auto twins =
      FirstTwins(posts.size(), [&](std::size_t i) { return posts[i].VarName(options); });
  if (twins) {
    Stop(Printable(posts[twins->first].Source()) + " and " +
         Printable(posts[twins->second].Source()) + " would both write " +
         Printable(posts[twins->first].VarName(options)));
  }
}

// Two posts of one run would make the same page.
void RequireDistinctSlugs(const std::vector<KeptPost>& posts) {
  const auto twins = FirstTwins(posts.size(), [&](std::size_t i) { return posts[i].Slug(); });
  if (twins) {
    Stop(Printable(posts[twins->first].Source()) + " and " +
         Printable(posts[twins->second].Source()) + " have the same slug, " +
         Printable(posts[twins->first].Slug()));
  }
}

// Adds the keys of `post` that `keys` lacks: every key that any post has, in
// the order first met, spelled as first met.
void AddKeysOfPost(const Post& post, std::vector<std::string>& keys) {
  for (const FrontField& field : post.Fields) {
    const bool known = std::any_of(keys.begin(), keys.end(), [&](const std::string& key) {
      return EqualIgnoringAsciiCase(key, field.Key);
    });
    if (!known) keys.push_back(field.Key);
  }
}

// What a value costs once escaped and protected, byte by byte of the text.
std::size_t ProtectedSize(std::string_view text) { return ProtectValue(EscapeHtml(text)).size(); }

// The summary fits one "name=value" line: a longer first paragraph is cut at
// its last blank that leaves room for an ellipsis.
std::string SummaryValue(std::string_view plain) {
  std::string whole = ProtectValue(EscapeHtml(plain));
  if (whole.size() <= static_cast<std::size_t>(MaxFieldLen)) return whole;
  const std::size_t room = static_cast<std::size_t>(MaxFieldLen) - Ellipsis.size();
  std::size_t cost = 0, cut = 0, lastStart = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const bool colonEquals = plain[i] == ':' && i + 1 < plain.size() && plain[i + 1] == '=';
    cost += colonEquals ? 5 : ProtectedSize(plain.substr(i, 1));
    if (cost > room) break;
    if (plain[i] == ' ') cut = i;
    if ((static_cast<unsigned char>(plain[i]) & 0xC0) != 0x80) lastStart = i;
  }
  if (cut == 0) cut = lastStart;  // one long word: cut before a whole character
  return ProtectValue(EscapeHtml(plain.substr(0, cut))) + std::string(Ellipsis);
}

std::string FieldValue(const std::string& source, const FrontField& field,
                       const MdOptions& options) {
  std::string value = ProtectValue(options.RawValues ? field.Value : EscapeHtml(field.Value));
  if (value.size() > static_cast<std::size_t>(MaxFieldLen)) {
    throw FatalStop{Printable(source) + ":" + DecimalText(field.Line) + ": the value of \"" +
                    field.Key + "\" is longer than " + DecimalText(MaxFieldLen) +
                    " bytes once escaped"};
  }
  return value;
}

std::string NamedValue(const Post& post, std::string_view what, const std::string& text) {
  std::string value = ProtectValue(EscapeHtml(text));
  if (value.size() > static_cast<std::size_t>(MaxFieldLen)) {
    Stop(Printable(post.Source) + ": the " + std::string(what) + " is longer than " +
         DecimalText(MaxFieldLen) + " bytes once escaped");
  }
  return value;
}

// A link to a neighbour in the list: its page is its slug plus ".html",
// beside this one, and its text the neighbour's title, or its slug.
std::string NeighbourLink(const KeptPost* neighbour, std::string_view rel) {
  if (neighbour == nullptr) return {};
  const std::string slug = neighbour->Slug();
  const std::optional<std::string_view> title = neighbour->Title();
  std::string link = "<a rel=\"" + std::string(rel) + "\" href=\"" + EscapeHtml(slug) + ".html\">" +
                     EscapeHtml(title ? *title : slug) + "</a>";
  return ProtectValue(link);
}

struct Neighbours {
  const KeptPost* Prev = nullptr;
  const KeptPost* Next = nullptr;
};

// The date values: an ISO date as RFC 3339 and as --date-format says; both
// empty for a post without a date.
void AddDateValues(const Post& post, const MdOptions& options, std::vector<VarLine>& values) {
  const FrontField* field = FindField(post, "date");
  PostDate date;
  const bool dated = field != nullptr && !field->Value.empty();
  if (dated && !ParsePostDate(field->Value, date)) {
    StopAtField(post, *field,
                "is not an ISO date: YYYY-MM-DD, maybe followed by THH:MM or THH:MM:SS and Z "
                "or +HH:MM");
  }
  values.push_back({"date_iso", dated ? Rfc3339Text(date) : ""});
  values.push_back({"date_display",
                    dated ? NamedValue(post, "date", DisplayText(date, options.DateFormat)) : ""});
}

// The one routine from a post to the text of its variable file.
// What the rendering of a post's body gives its variable file: the summary
// value, the words and the multi-line values (table of contents and body) as
// written. The one part of a post that an earlier run's cache may spare, so
// whatever changes the HTML is done in RenderBody and named by an option of
// MarkdownOptions (which MarkdownOptionsText must show).
struct RenderedBody {
  std::string Summary;  // from the first paragraph, as a value
  std::size_t Words = 0;
  std::string Blocks;  // the end of the file
};

RenderedBody RenderBody(const Post& post, std::string_view body, const MdOptions& options) {
  const RenderedPost rendered = RenderMarkdown(body, options.Markdown);
  if (rendered.OverBudget) {
    Stop(Printable(post.Source) + ": converting it takes more than " +
         DecimalText(options.Markdown.Budget >> 20) + " MiB (see --memory)");
  }
  return {SummaryValue(rendered.Summary), rendered.Words,
          VarBlocksText({{"toc", rendered.Toc}, {"body", rendered.Html}})};
}

// What the cache records of a rendering, so that the next run can find it in
// the variable file and be sure that it is the same.
CachedBody CacheEntryOf(std::uint64_t key, const RenderedBody& rendered) {
  if (rendered.Blocks.size() > UINT32_MAX) return {};  // no size: never found again
  return {key, HashBytes(rendered.Blocks), HashBytes(rendered.Summary),
          static_cast<std::uint32_t>(rendered.Blocks.size()),
          static_cast<std::uint32_t>(std::min<std::size_t>(rendered.Words, UINT32_MAX))};
}

// The value of the line "summary=" among the lines of a variable file.
std::optional<std::string_view> SummaryLineOf(std::string_view lines) {
  constexpr std::string_view Start = "\r\nsummary=";
  const std::size_t at = lines.find(Start);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t from = at + Start.size();
  const std::size_t end = lines.find("\r\n", from);
  if (end == std::string_view::npos) return std::nullopt;
  return lines.substr(from, end - from);
}

// The rendering that an earlier run wrote into `existing`, the post's
// variable file as it is, when the hashes of `entry` confirm every part that
// is needed; the summary is not needed when the front matter gives one.
std::optional<RenderedBody> CachedBodyIn(std::string_view existing, const CachedBody& entry,
                                         bool summaryNeeded) {
  if (entry.BlocksSize == 0 || existing.size() < entry.BlocksSize) return std::nullopt;
  const std::string_view blocks = existing.substr(existing.size() - entry.BlocksSize);
  if (HashBytes(blocks) != entry.BlocksHash) return std::nullopt;
  RenderedBody rendered{{}, entry.Words, std::string(blocks)};
  const auto summary = SummaryLineOf(existing.substr(0, existing.size() - blocks.size()));
  if (summary && HashBytes(*summary) == entry.SummaryHash) {
    rendered.Summary = *summary;
  } else if (summaryNeeded) {
    return std::nullopt;
  }
  return rendered;
}

std::string PostText(const Post& post, const RenderedBody& rendered,
                     const std::vector<std::string>& keys, const Neighbours* neighbours,
                     const MdOptions& options) {
  std::vector<VarLine> values;
  values.push_back({"slug", NamedValue(post, "slug", post.Slug)});
  values.push_back({"source", NamedValue(post, "file name", post.Source)});
  const FrontField* summary = FindField(post, "summary");
  values.push_back(
      {"summary", summary ? FieldValue(post.Source, *summary, options) : rendered.Summary});
  if (neighbours != nullptr) {
    values.push_back(
        {"prev", neighbours->Prev ? NamedValue(post, "slug", neighbours->Prev->Slug()) : ""});
    values.push_back(
        {"next", neighbours->Next ? NamedValue(post, "slug", neighbours->Next->Slug()) : ""});
    values.push_back({"prev_link", NeighbourLink(neighbours->Prev, "prev")});
    values.push_back({"next_link", NeighbourLink(neighbours->Next, "next")});
  }
  values.push_back({"words", std::to_string(rendered.Words)});
  values.push_back(
      {"reading_minutes", std::to_string(std::max<std::size_t>(
                              1, (rendered.Words + ReadingSpeed - 1) / ReadingSpeed))});
  AddDateValues(post, options, values);
  for (const std::string& key : keys) {
    if (EqualIgnoringAsciiCase(key, "summary")) continue;
    const FrontField* field = FindField(post, key);
    values.push_back({key, field ? FieldValue(post.Source, *field, options) : ""});
  }
  return VarFileText(post.Source, values) + rendered.Blocks;
}

// Every value that must fit a line is tried before any file is written, so a
// post whose value is too long stops the run before any file is written.
void RequireOneLineValues(const Post& post, const MdOptions& options) {
  NamedValue(post, "slug", post.Slug);
  NamedValue(post, "file name", post.Source);
  for (const FrontField& field : post.Fields) FieldValue(post.Source, field, options);
  std::vector<VarLine> dates;
  AddDateValues(post, options, dates);
}

// The listed posts, ordered by the sort key's value as written, byte by
// byte; posts with equal values keep the order in which they were named.
std::vector<const KeptPost*> ListOrder(const std::vector<KeptPost>& posts,
                                       const MdOptions& options) {
  std::vector<const KeptPost*> order;
  for (const KeptPost& post : posts) {
    if (post.Listed()) order.push_back(&post);
  }
  std::stable_sort(order.begin(), order.end(), [&](const KeptPost* a, const KeptPost* b) {
    return options.Ascending ? a->SortValue() < b->SortValue() : b->SortValue() < a->SortValue();
  });
  return order;
}

// A list entry is read back as a line and expanded where it is used.
void RequireListableName(const std::string& name) {
  for (const char c : name) {
    if (c == '\n' || c == '\r' || c == CtrlZ || c == '^' || c == '~') {
      Stop(Printable(name) +
           " cannot stand in a list file (it holds a line end, Ctrl-Z, \"^\" or \"~\")");
    }
  }
}

std::string FolderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// The list files of every taxonomy, beside the main list: the listed posts
// in list order, then the others.
std::vector<OutputFile> TaxonomyOutputs(const std::vector<KeptPost>& posts,
                                        const std::vector<const KeptPost*>& order,
                                        const MdOptions& options) {
  std::vector<OutputFile> files;
  for (std::size_t n = 0; n < options.Taxonomies.size(); ++n) {
    const std::string& key = options.Taxonomies[n];
    std::vector<TaxonomyPost> members;
    auto add = [&](const KeptPost& post) {
      const KeptTerms& terms = post.Terms(n);
      members.push_back({post.Source(), post.VarName(options), post.Slug(), terms.Terms, terms.Line,
                         post.Listed()});
    };
    for (const KeptPost* post : order) add(*post);
    for (const KeptPost& post : posts) {
      if (!post.Listed()) add(post);
    }
    for (OutputFile& file : TaxonomyFiles(key, FolderOf(options.ListFile), members)) {
      files.push_back(std::move(file));
    }
  }
  return files;
}

void WriteOutputFile(const OutputFile& file) {
  MakeFolders(FolderOf(file.Name));
  ReplaceFile(file.Name, file.Bytes);
}

// Writes `first`, then `others` in their order. The files that hold their
// bytes already, most of them in a run after a small change, are found on
// every thread; the others are written here, in order, as one thread would.
void WriteOutputFiles(const OutputFile& first, const std::vector<OutputFile>& others,
                      unsigned jobs) {
  WriteOutputFile(first);
  std::vector<char> holding(others.size());
  MapInOrderBatched<bool>(
      others.size(), jobs, QuickBatch,
      [&](std::size_t i) { return FileHolds(others[i].Name, others[i].Bytes); },
      [&](std::size_t i, bool holds) { holding[i] = holds; });
  for (std::size_t i = 0; i < others.size(); ++i) {
    if (!holding[i]) WriteOutputFile(others[i]);
  }
}

// Writes the variable files of `order` in that order: with a list, its first
// `linked` posts link to their neighbours among them and the others have
// empty links. The text of each is made and written whole on any thread,
// then put in place here, in order: a failure leaves the files of the posts
// before it, as one thread would.
// A post's file, ready to be put in place, and what the cache keeps of it.
struct WrittenPost {
  PendingFile File;
  CachedBody Entry;
  std::uint64_t VarPrint = 0;    // of the file as read and found right, or 0
  std::uint64_t InputsHash = 0;  // what its text takes from the other posts
  std::string FrontMatter;       // as the cache keeps it, when the post was read here
  bool Rendered = false;         // not taken from the cache
  bool Read = true;              // not left as it was, unread, as the cache allowed
};

// Posts checked against the cache at once: their checks are held until they
// are written, so a run holds this many, whatever its size.
constexpr std::size_t CheckWindow = 4096;

// The hash of everything but a post's body that its rendering depends on.
std::uint64_t RenderFingerprint(const MdOptions& options) {
  return HashBytes(std::string(MdVersion) + "\n" + MarkdownLibraryVersion() + "\n" +
                   HighlighterVersion() + "\n" + MarkdownOptionsText(options.Markdown));
}

// Each part with its size before it, so that no two lists of parts give one text.
void AddPart(std::string& text, std::string_view part) {
  text += DecimalText(part.size());
  text += ':';
  text += part;
}

// The hash of everything that the run writes depends on but the posts: the
// rendering's fingerprint and every option but --jobs.
std::uint64_t RunFingerprint(const MdOptions& options) {
  std::string text = DecimalText(RenderFingerprint(options));
  for (const std::string* part : {&options.OutDir, &options.ListFile, &options.SortKey,
                                  &options.DateFormat}) {
    AddPart(text, *part);
  }
  for (const bool flag : {options.Ascending, options.RawValues, options.FrontMatter,
                          options.Drafts}) {
    text += flag ? '1' : '0';
  }
  for (const std::vector<std::string>* list : {&options.Taxonomies, &options.Inputs}) {
    text += DecimalText(list->size());
    for (const std::string& part : *list) AddPart(text, part);
  }
  return HashBytes(text);
}

// The hash of what the text of a post's variable file takes from the other
// posts: the keys of the run and, in a list, its neighbours' slugs and titles.
std::uint64_t InputsHashOf(std::uint64_t keysHash, const Neighbours* neighbours) {
  std::string text = neighbours ? "L" : "-";
  if (neighbours != nullptr) {
    for (const KeptPost* neighbour : {neighbours->Prev, neighbours->Next}) {
      if (neighbour == nullptr) {
        text += '-';
        continue;
      }
      text += '+';
      AddPart(text, neighbour->Slug());
      const std::optional<std::string_view> title = neighbour->Title();
      text += title ? '+' : '-';
      if (title) AddPart(text, *title);
    }
  }
  return HashBytes(text, keysHash);
}

std::uint64_t KeysHashOf(const std::vector<std::string>& keys) {
  std::string text;
  for (const std::string& key : keys) AddPart(text, key);
  return HashBytes(text);
}

// The cache beside the list, or beside the variable files of a run without one.
std::string CacheFileOf(const MdOptions& options, const std::string& firstVarName) {
  if (!options.ListFile.empty()) {
    const std::size_t slash = options.ListFile.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    return options.ListFile.substr(0, base) + "." + options.ListFile.substr(base) +
           ".prsloom-md-cache";
  }
  return FolderOf(firstVarName) + ".prsloom-md-cache";
}

// Writes the variable files of `order` in that order: with a list, its first
// `linked` posts link to their neighbours among them and the others have
// empty links. The text of each is made and written whole on any thread,
// then put in place here, in order: a failure leaves the files of the posts
// before it, as one thread would. A body rendered by an earlier run, as the
// cache confirms, is taken from the post's file instead of rendered again;
// a file that the cache vouches for, made from the same post and the same
// inputs, is not even read.
void WritePostFiles(const std::vector<const KeptPost*>& order, std::size_t linked,
                    const std::vector<std::string>& keys, const MdOptions& options,
                    RenderCache& cache, std::int64_t runStart) {
  if (order.empty()) return;
  const std::uint64_t fingerprint = RenderFingerprint(options);
  const std::uint64_t keysHash = KeysHashOf(keys);
  const bool listed = !options.ListFile.empty();
  auto neighboursOf = [&](std::size_t i) {
    Neighbours around;
    if (i < linked)
      around = {i > 0 ? order[i - 1] : nullptr, i + 1 < linked ? order[i + 1] : nullptr};
    return around;
  };
  // First what the cache vouches for, quickly, on every post of a window;
  // then the work on the others, one post at a time; then the window's
  // entries of the cache, in order, as each post is done.
  struct Check {
    std::optional<CachedPost> Cached;
    WrittenPost Written;
    bool Done = false;  // the file is as it must be, unread
  };
  std::vector<Check> checks;
  std::vector<std::size_t> todo;
  std::size_t renderings = 0, reads = 0;
  std::size_t start = 0;  // the first post of the window
  std::size_t recorded = 0;  // the posts whose entries are recorded
  auto recordUpTo = [&](std::size_t end) {
    for (; recorded < end; ++recorded) {
      const KeptPost& kept = *order[recorded];
      Check& check = checks[recorded - start];
      const WrittenPost& written = check.Written;
      const std::string_view frontMatter =
          check.Done ? check.Cached->FrontMatter : std::string_view(written.FrontMatter);
      cache.Record(kept.Source(), {kept.MdPrint(), written.VarPrint, written.InputsHash,
                                   frontMatter, written.Entry});
      if (written.Rendered) ++renderings;
      if (written.Read || !kept.FromCache()) ++reads;
      check = Check();
    }
  };
  auto prepare = [&](std::size_t n) {
    const std::size_t i = todo[n];
    const KeptPost& kept = *order[i];
    const Check& check = checks[i - start];
    const std::optional<CachedPost>& cached = check.Cached;
    WrittenPost written;
    written.InputsHash = check.Written.InputsHash;
    written.VarPrint = check.Written.VarPrint;
    const std::string varName = kept.VarName(options);
    std::string body;
    const Post post = ReadPost(kept.Source(), options, &body);
    written.FrontMatter = FieldsRecord(post.Fields);
    const std::uint64_t key = HashBytes(body, fingerprint);
    std::string existing;
    std::optional<RenderedBody> rendered;
    if (cached && cached->Body.Key == key && KindOfPath(varName) == PathKind::File) {
      existing = ReadFileBytes(varName);
      rendered = CachedBodyIn(existing, cached->Body, FindField(post, "summary") == nullptr);
      if (rendered) written.Entry = cached->Body;
    }
    if (!rendered) {
      rendered = RenderBody(post, body, options);
      written.Entry = CacheEntryOf(key, *rendered);
      written.Rendered = true;
    }
    const Neighbours around = neighboursOf(i);
    const std::string text = PostText(post, *rendered, keys, listed ? &around : nullptr, options);
    if (existing.empty() || text != existing) {
      written.File = PrepareFile(varName, text);
      written.VarPrint = 0;  // new, or not what it was: its print must wait for the next run
    }
    return written;
  };
  for (; start < order.size(); start += CheckWindow) {
    const std::size_t end = std::min(order.size(), start + CheckWindow);
    checks.resize(end - start);
    MapInOrderBatched<bool>(
        end - start, options.Jobs, QuickBatch,
        [&](std::size_t k) {
          const std::size_t i = start + k;
          const KeptPost& kept = *order[i];
          Check& check = checks[k];
          const Neighbours around = neighboursOf(i);
          check.Written.InputsHash = InputsHashOf(keysHash, listed ? &around : nullptr);
          check.Cached = cache.Find(kept.Source());
          check.Written.VarPrint = FilePrint(kept.VarName(options), runStart);
          check.Done = kept.FromCache() && check.Cached &&
                       check.Cached->InputsHash == check.Written.InputsHash &&
                       check.Written.VarPrint != 0 &&
                       check.Written.VarPrint == check.Cached->VarPrint;
          if (check.Done) {
            check.Written.Entry = check.Cached->Body;
            check.Written.Read = false;
          }
          return true;
        },
        [](std::size_t, bool) {});
    todo.clear();
    for (std::size_t i = start; i < end; ++i) {
      if (!checks[i - start].Done) todo.push_back(i);
    }
    MapInOrder<WrittenPost>(todo.size(), options.Jobs, prepare,
                            [&](std::size_t n, WrittenPost written) {
                              written.File.Commit();
                              recordUpTo(todo[n]);
                              checks[todo[n] - start].Written = std::move(written);
                              recordUpTo(todo[n] + 1);
                            });
    recordUpTo(end);
  }
  cache.Save();
  // For tests and for measuring: how much the cache spared.
  if (const char* stats = std::getenv("PRSLOOM_MD_STATS"); stats != nullptr && *stats == '1') {
    WriteErr("prsloom-md: " + DecimalText(renderings) + " of " + DecimalText(order.size()) +
             " posts rendered, " + DecimalText(reads) + " read");
  }
}

void ConvertPosts(const std::vector<KeptPost>& posts, const std::vector<std::string>& keys,
                  const MdOptions& options, RenderCache& cache, std::int64_t runStart) {
  if (!options.OutDir.empty()) MakeFolders(options.OutDir);
  if (options.ListFile.empty()) {
    std::vector<const KeptPost*> named;
    for (const KeptPost& post : posts) named.push_back(&post);
    WritePostFiles(named, 0, keys, options, cache, runStart);
    return;
  }
  std::vector<const KeptPost*> order = ListOrder(posts, options);
  for (const KeptPost* post : order) RequireListableName(post->VarName(options));
  const std::vector<OutputFile> taxonomies = TaxonomyOutputs(posts, order, options);
  const std::size_t linked = order.size();
  for (const KeptPost& post : posts) {
    if (!post.Listed()) order.push_back(&post);
  }
  WritePostFiles(order, linked, keys, options, cache, runStart);
  // Made once the posts are written, so that it and the cache are not held at once.
  std::size_t listSize = 0;
  for (std::size_t i = 0; i < linked; ++i) listSize += order[i]->VarName(options).size() + 2;
  std::string list;
  list.reserve(listSize);  // held whole: no room to spare
  for (std::size_t i = 0; i < linked; ++i) {
    list += order[i]->VarName(options);
    list += "\r\n";
  }
  // Its folder made when missing, as --out's is.
  WriteOutputFiles({options.ListFile, list}, taxonomies, options.Jobs);
}

bool IsUnderFolderInput(const std::string& source, const MdOptions& options) {
  for (const std::string& input : options.Inputs) {
    const std::string prefix = JoinPath(input, "");
    if (source.compare(0, prefix.size(), prefix) == 0 && KindOfPath(input) == PathKind::Folder) {
      return true;
    }
  }
  return false;
}

// A variable file that this program wrote for a post is removed once the
// post is a draft, or once it is gone from a folder that the run was given.
// Only a file at the very name that its post would write is ever removed.
// `written` holds the sorted hashes of the names of the variable files that
// the run wrote: those name posts that are there, so their first lines need
// not be read.
void RemoveStaleVarFiles(const std::vector<std::string>& drafts,
                         const std::vector<std::uint64_t>& written, const MdOptions& options) {
  for (const std::string& draft : drafts) {
    const std::string name = VarNameOf(draft, options);
    if (SourceOfVarFile(name) == draft) RemoveFile(name);
  }
  // Each file is looked at as it is found: a folder of many posts has as many.
  auto removeIfStale = [&](const OwnVarFile& file) {
    if (VarNameOf(file.Source, options) == file.Name && IsUnderFolderInput(file.Source, options) &&
        KindOfPath(file.Source) == PathKind::Missing) {
      RemoveFile(file.Name);
    }
  };
  auto isWritten = [&](const std::string& name) {
    return std::binary_search(written.begin(), written.end(), HashBytes(name));
  };
  if (!options.OutDir.empty()) {
    VisitOwnVarFiles(options.OutDir, false, isWritten, removeIfStale);
  } else {
    for (const std::string& input : options.Inputs) {
      if (KindOfPath(input) == PathKind::Folder) {
        VisitOwnVarFiles(input, true, isWritten, removeIfStale);
      }
    }
  }
}

// A post as read, how, and the first report of a value too long for a line.
struct ReadResult {
  Post Read;
  PostOrigin Origin;
  std::string LineReport;
};

// The post `source`, from the cache when its Markdown file is the one that
// the cache's entry was made from, else read.
ReadResult ReadOrRecallPost(const std::string& source, const MdOptions& options,
                            const RenderCache& cache, std::int64_t runStart) {
  ReadResult result;
  result.Origin.MdPrint = FilePrint(source, runStart);
  const std::optional<CachedPost> cached =
      result.Origin.MdPrint != 0 ? cache.Find(source) : std::nullopt;
  if (cached && cached->MdPrint == result.Origin.MdPrint) {
    result.Origin.FromCache = true;
    result.Read = PostOf(source, FieldsOfRecord(cached->FrontMatter), options);
  } else {
    result.Read = ReadPost(source, options);
  }
  return result;
}

// Reads every post, checks it and keeps what the run needs of it in `posts`
// and `store` (the drafts left out are named in `drafts`), with every key of the run in
// `keys`. The failures come in the order of one post after the other: those
// of reading first, then two posts at one name, then values too long.
void ReadPosts(const NameList& files, const MdOptions& options,
               const RenderCache& cache, std::int64_t runStart, ByteStore& store,
               std::vector<KeptPost>& posts, std::vector<std::string>& keys,
               std::vector<std::string>& drafts) {
  auto read = [&](std::size_t i) {
    ReadResult result = ReadOrRecallPost(std::string(files[i]), options, cache, runStart);
    if (!result.Read.Draft || options.Drafts) {
      try {
        RequireOneLineValues(result.Read, options);
      } catch (const FatalStop& stop) {
        result.LineReport = stop.report;
      }
    }
    return result;
  };
  std::string firstLineReport;
  posts.reserve(files.size());
  MapInOrderBatched<ReadResult>(files.size(), options.Jobs, QuickBatch, read, [&](std::size_t i,
                                                                             ReadResult result) {
    if (result.Read.Draft && !options.Drafts) {
      drafts.emplace_back(files[i]);
      return;
    }
    posts.emplace_back(files[i], result.Read, result.Origin, options, store);
    AddKeysOfPost(result.Read, keys);
    if (firstLineReport.empty()) firstLineReport = std::move(result.LineReport);
  });
  RequireDistinctVarNames(posts, options);
  RequireDistinctSlugs(posts);
  if (!firstLineReport.empty()) throw FatalStop{firstLineReport};
}

void RunMd(const std::vector<std::string>& args) {
  const MdOptions options = ParseOptions(ExpandResponseFiles(args));
  if (options.Help) {
    WriteOut(HelpText);
    return;
  }
  if (options.Version) {
    WriteOut({"prsloom-md ", MdVersion, " (", MarkdownLibraryVersion(), "; ", HighlighterVersion(),
              ")\n"});
    return;
  }
  if (options.StyleSheet) {
    WriteOut(HighlightStyleSheet());
    return;
  }
  if (options.Inputs.empty()) Stop("no Markdown file or folder named (see prsloom-md --help)");
  const NameList files = CollectInputs(options.Inputs);
  if (options.ListInputs) {
    for (std::size_t i = 0; i < files.size(); ++i) WriteOut({files[i], "\n"});
    return;
  }
  // Before any print is taken: the clock against which the files' times are judged.
  const std::int64_t runStart = WallClockNs();
  std::vector<std::string> drafts;
  std::vector<std::uint64_t> written;
  {
    RenderCache cache(CacheFileOf(options, files.empty() ? "" : VarNameOf(std::string(files[0]), options)),
                      RenderFingerprint(options), RunFingerprint(options));
    ByteStore store;
    std::vector<KeptPost> posts;
    std::vector<std::string> keys;
    ReadPosts(files, options, cache, runStart, store, posts, keys, drafts);
    ConvertPosts(posts, keys, options, cache, runStart);
    written.reserve(posts.size());
    for (const KeptPost& post : posts) written.push_back(HashBytes(post.VarName(options)));
    std::sort(written.begin(), written.end());
  }
  RemoveStaleVarFiles(drafts, written, options);
}

}  // namespace

int RunMdProgram(const std::vector<std::string>& args) {
  try {
    RunMd(args);
    FlushOut();
    return 0;
  } catch (const FatalStop& stop) {
    std::string report = stop.report;
    try {
      FlushOut();
    } catch (const FatalStop& failed) {  // standard output itself is broken
      if (report.empty()) report = failed.report;
    }
    // The core's console names the core in its reports.
    if (report.rfind("prsloom: ", 0) == 0) report.insert(7, "-md");
    WriteErr(report);
    return 1;
  }
}

}  // namespace prsloom
