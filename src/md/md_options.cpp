/*
 * Turns the command line into an MdOptions. ParseMdOptions first replaces each @FILE by the lines
 * of that file, then ParseOptionList walks the flat list once, with OptionValue moving its index
 * past each value. Rules that span several options are checked after the walk, so the order of the
 * options does not matter to them. Bad input ends the run through Stop, which throws an MdStop
 * with the report.
 */
#include "md/md_options.h"

#include <algorithm>
#include <utility>

#include "base/file_read.h"
#include "base/shown_text.h"
#include "md/front_matter.h"
#include "md/md_stop.h"
#include "md/parallel_posts.h"
#include "text/string_ops.h"

namespace prsloom {

// The parser does not read this text: an option added to ParseOptionList, or a changed limit or
// default, has to be written here by hand as well.
const char* const MdHelpText =
    "Usage: prsloom-md [options] FILE.md|FOLDER...\n"
    "       prsloom-md data FILE... --out DIR --list LIST (see prsloom-md data --help)\n"
    "Writes one variable file per Markdown file, beside it: posts/bees.md gives\n"
    "posts/bees.var. A folder stands for its Markdown files (.md, .markdown,\n"
    ".mdown, .mkd, .mkdn), taken recursively in name order; a folder below it\n"
    "that holds index.md is one post, a page bundle. Front matter is YAML\n"
    "(---), TOML (+++) or JSON ({...}). @FILE reads further arguments from FILE,\n"
    "one per line.\n"
    "\n"
    "Options:\n"
    "  --out DIR          write the variable files into DIR instead\n"
    "  --list FILE        also write the list file FILE of the variable files\n"
    "  --sort KEY         order the list by the front-matter KEY (default: date)\n"
    "  --ascending        smallest KEY first (default: largest, so newest, first)\n"
    "  --safe             drop raw HTML and javascript: links, for content from others\n"
    "  --raw-values       keep front-matter values as written, not HTML-escaped\n"
    "  --no-front-matter  take every file whole as Markdown\n"
    "  --drafts           convert drafts too: \"draft: true\", \"published: false\" or in\n"
    "                     a _drafts folder (default: leave them out)\n"
    "  --future           convert posts dated in the future, or past their expiryDate,\n"
    "                     too (default: leave them out)\n"
    "  --taxonomy KEY     with --list: a page's worth of lists per term of the list KEY,\n"
    "                     in KEY.lst, KEY/TERM.var, KEY/TERM.lst and KEY/of/SLUG.lst\n"
    "  --toc-levels N-M   the heading levels in \"toc\" (default 2-3)\n"
    "  --date-format FMT  strftime format of \"date_display\" (default %-d %B %Y)\n"
    "  --smart            typographic quotes, dashes and ellipses\n"
    "  --no-highlight     leave code blocks plain\n"
    "  --no-heading-ids   leave headings without ids and links\n"
    "  --no-footnotes     take [^1] as text\n"
    "  --permalink PAT    each post's address: tokens :year :month :day :slug :title\n"
    "                     :section; a trailing \"/\" means FOLDER/index.html\n"
    "  --pages DIR        the folder prsloom writes the pages in: the folders that the\n"
    "                     addresses need are made there; posts, terms and pages get\n"
    "                     path, link and root, and aliases: get redirect pages\n"
    "  --paginate N       cut the list and every term's list into pages of N\n"
    "  --parts N          also cut the list and every taxonomy's terms into N shares\n"
    "                     of about equal work, LIST.parts/K.lst and KEY.parts/K.lst,\n"
    "                     for N runs of prsloom side by side\n"
    "  --search-index FILE  write FILE, the listed posts as JSON for a search page\n"
    "  --image-sizes FILE   give each image of FILE, the list that prsloom-site build\n"
    "                       --images keeps, a srcset, its width and height\n"
    "  --math MODE        off (default); tex: $...$ and $$...$$ kept as TeX in\n"
    "                     math spans; katex: rendered by KaTeX (node and katex)\n"
    "  --feed-content full|summary  a post's \"feed_content\", escaped for a feed\n"
    "  --style-sheet      print the CSS for highlighted code\n"
    "  --memory MIB       the memory one post may take while it is converted (default 128)\n"
    "  --time SECONDS     the CPU time one post may take while it is converted (default 60)\n"
    "  --jobs N           convert N posts at once (default: one per core)\n"
    "  --inputs           print the Markdown files that would be converted; write nothing\n"
    "  --bundle-files     print each file of a page bundle and where it is copied, each\n"
    "                     name ended by a NUL; write nothing\n"
    "  --help, --version\n";

// Posts handed to a thread at once where most take a look at the cache and

[[noreturn]] void Stop(std::string_view text) {
  // Callers pass the report without the program's name. They also rely on never getting control
  // back: the switch in CollectInputs has no break after its calls.
  std::string report = "prsloom-md: ";
  report += text;
  throw MdStop{report};
}

namespace {

// The lines of a response file are arguments as they stand: no quoting, no
// expansion. LF or CR LF ends a line; empty lines are left out.
void AppendResponseFile(const std::string& name, std::vector<std::string>& args) {
  const std::string bytes = Must(ReadFileBytes(name));
  std::size_t start = 0;
  // "a", CR, LF, LF, "b" gives the two arguments "a" and "b": the empty line between them is
  // dropped, and the last line counts without a line end.
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    // With no LF left, the line runs to the end of the bytes; start then becomes size + 1, which
    // ends the loop.
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    // Comes before the test for an empty line, so a line of CR LF alone is left out too. Only one
    // CR is removed, and blanks are kept as part of the argument.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) args.push_back(line);
    start = end + 1;
  }
}

std::vector<std::string> ExpandResponseFiles(const std::vector<std::string>& args) {
  std::vector<std::string> expanded;
  bool optionsDone = false;
  for (const std::string& arg : args) {
    // A lone "@" stays an argument. This pass does not know which arguments are values, so "--out
    // @x" is expanded as well.
    if (!optionsDone && arg.size() > 1 && arg[0] == '@') {
      // The lines go straight to the result and are not looked at again: an "@y" among them stays
      // as text, and a "--" among them does not stop the expansion of later arguments here, though
      // it does end the options in ParseOptionList.
      AppendResponseFile(arg.substr(1), expanded);
    } else {
      // The "--" is passed on, because ParseOptionList needs it to end the options in its turn.
      if (arg == "--") optionsDone = true;
      expanded.push_back(arg);
    }
  }
  return expanded;
}

const std::string& OptionValue(const std::vector<std::string>& args, std::size_t& i) {
  // Tested before the index moves, so the report names the option itself.
  if (i + 1 >= args.size()) Stop(ShownName(args[i]) + " needs a value (see prsloom-md --help)");
  // Moves the caller's index onto the value, so that its loop goes on behind it. The value is
  // taken whatever it looks like: "--out --list" names a folder "--list". The reference stays good
  // as long as args is not changed.
  return args[++i];
}

// The decimal number `text` from 1 to `most`; stops with "OPTION TEXT: not a
// number of WHAT from 1 to MOST" otherwise.
std::size_t WholeNumberOf(const std::string& text, std::string_view option, std::string_view what,
                          std::size_t most) {
  // 0 doubles as the sign of failure, which works because it lies outside the range: an empty
  // text, "0" and "12x" all end up with it.
  std::size_t number = 0;
  for (const char c : text) {
    // The limit is tested before each further digit, so number never grows past ten times `most`
    // plus 9 and cannot overflow with the limits used here. With `most` 1000, "99999" is given up
    // at its fifth digit, when number is 9999.
    if (c < '0' || c > '9' || number > most) {
      number = 0;
      break;
    }
    number = number * 10 + static_cast<std::size_t>(c - '0');
  }
  // The loop tests only before a digit is added, so a number that passes the limit with its last
  // digit, such as "1001" for 1000, is caught here.
  if (number == 0 || number > most) {
    Stop(std::string(option) + " " + ShownName(text) + ": not a number of " + std::string(what) +
         " from 1 to " + DecimalText(most));
  }
  return number;
}

// "N-M" or "N", levels from 1 to 6.
void ParseTocLevels(const std::string& text, MarkdownOptions& markdown) {
  const bool one = text.size() == 1;
  const bool range = text.size() == 3 && text[1] == '-';
  // Not checked to be a digit, because the range test below does that: "a" gives 49, above 6, and
  // a character below "0" gives a negative number.
  const int lowest = text.empty() ? 0 : text[0] - '0';
  // A single level is a range of one: "3" gives 3 to 3, and "2-4" gives 2 to 4.
  const int highest = range ? text[2] - '0' : lowest;
  // "4-2" is refused by the last condition, and "2-" or "10" by its length.
  if ((!one && !range) || lowest < 1 || highest > 6 || lowest > highest) {
    Stop("--toc-levels " + ShownName(text) + ": not N or N-M with levels from 1 to 6");
  }
  markdown.TocLowest = lowest;
  markdown.TocHighest = highest;
}

// Goes through the list once, from left to right. An option with a single value that is given
// twice keeps the last one, while --taxonomy and the inputs add up.
MdOptions ParseOptionList(const std::vector<std::string>& args) {
  MdOptions options;
  bool optionsDone = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument and a lone "-" are taken as input names, and so is everything after "--",
    // even if it starts with "-".
    if (optionsDone || arg.empty() || arg[0] != '-' || arg == "-") {
      options.Inputs.push_back(arg);
    } else if (arg == "--") {
      optionsDone = true;
    } else if (arg == "--out") {
      // An empty value is accepted and means the same as no --out: VarNameOf then puts the
      // variable files beside the posts.
      options.OutDir = OptionValue(args, i);
    } else if (arg == "--list") {
      options.ListFile = OptionValue(args, i);
    } else if (arg == "--sort") {
      options.SortKey = OptionValue(args, i);
      if (!IsUsableKey(options.SortKey)) {
        Stop("--sort " + ShownName(options.SortKey) + ": not a front-matter key");
      }
    } else if (arg == "--memory") {
      // MiB become bytes by the shift: 128 gives 134217728. The largest value allowed, 1000000,
      // stays just under 2 to the power of 40.
      options.Markdown.Budget = WholeNumberOf(OptionValue(args, i), "--memory", "MiB", 1000000)
                                << 20;
    } else if (arg == "--time") {
      options.PostSeconds =
          static_cast<unsigned>(WholeNumberOf(OptionValue(args, i), "--time", "seconds", 1000000));
    } else if (arg == "--jobs") {
      // The limit is the one that also caps the default at the end, so no run gets more than
      // MaxJobs; the cast relies on it as well.
      options.Jobs =
          static_cast<unsigned>(WholeNumberOf(OptionValue(args, i), "--jobs", "threads", MaxJobs));
    } else if (arg == "--taxonomy") {
      // Each --taxonomy adds a key. It is stored first and checked in place, and a bad one ends
      // the run, so it is never used.
      options.Taxonomies.push_back(OptionValue(args, i));
      if (!IsUsableKey(options.Taxonomies.back())) {
        Stop("--taxonomy " + ShownName(options.Taxonomies.back()) + ": not a front-matter key");
      }
    } else if (arg == "--permalink") {
      options.Permalink = OptionValue(args, i);
      if (options.Permalink.empty()) Stop("--permalink needs a pattern, such as /:year/:slug/");
    } else if (arg == "--pages") {
      options.PagesDir = OptionValue(args, i);
      if (options.PagesDir.empty()) Stop("--pages needs a folder");
    } else if (arg == "--parts") {
      // Zero is refused, which leaves it free to mean "not given" in the checks after the loop;
      // --paginate works the same way.
      options.Parts = WholeNumberOf(OptionValue(args, i), "--parts", "parts", 1000);
    } else if (arg == "--paginate") {
      options.PerPage = WholeNumberOf(OptionValue(args, i), "--paginate", "posts", 1000000);
    } else if (arg == "--search-index") {
      options.SearchIndex = OptionValue(args, i);
      // The check after the loop tells by a non-empty name that the option was given, so an empty
      // one accepted here would slip past the rule that --list is needed.
      if (options.SearchIndex.empty()) Stop("--search-index needs a file name");
    } else if (arg == "--image-sizes") {
      options.ImageSizes = OptionValue(args, i);
      if (options.ImageSizes.empty()) Stop("--image-sizes needs a file name");
    } else if (arg == "--math") {
      // The modes are matched exactly, in lower case, and an unknown one stops the run instead of
      // falling back to a default.
      const std::string& mode = OptionValue(args, i);
      if (mode == "off") {
        options.Math = MdOptions::MathMode::Off;
      } else if (mode == "tex") {
        options.Math = MdOptions::MathMode::Tex;
      } else if (mode == "katex") {
        options.Math = MdOptions::MathMode::Katex;
      } else {
        Stop("--math " + ShownName(mode) + ": not off, tex or katex");
      }
    } else if (arg == "--feed-content") {
      const std::string& mode = OptionValue(args, i);
      if (mode == "full") {
        options.FeedContent = MdOptions::FeedMode::Full;
      } else if (mode == "summary") {
        options.FeedContent = MdOptions::FeedMode::Summary;
      } else {
        Stop("--feed-content " + ShownName(mode) + ": not full or summary");
      }
    } else if (arg == "--toc-levels") {
      ParseTocLevels(OptionValue(args, i), options.Markdown);
    } else if (arg == "--date-format") {
      options.DateFormat = OptionValue(args, i);
    } else if (arg == "--drafts") {
      options.Drafts = true;
    } else if (arg == "--future") {
      options.Future = true;
    } else if (arg == "--smart") {
      options.Markdown.Smart = true;
    } else if (arg == "--no-highlight") {
      // The --no- options only clear their flag, and no option sets it again, so their place on
      // the command line makes no difference.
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
    } else if (arg == "--bundle-files") {
      options.ListBundleFiles = true;
    } else if (arg == "--help" || arg == "-h") {
      // Only sets a flag: the rest of the list is still read, and a mistake in it still stops the
      // run.
      options.Help = true;
    } else if (arg == "--version") {
      options.Version = true;
    } else {
      // Options are compared whole, so "--jobs=4" lands here: a value has to be an argument of its
      // own.
      Stop("unknown option " + ShownName(arg) + " (see prsloom-md --help)");
    }
  }
  // After the loop, because --list may come later on the command line than --taxonomy. An empty
  // list name counts as none.
  if (!options.Taxonomies.empty() && options.ListFile.empty()) {
    Stop("--taxonomy needs --list: its pages list the posts of the list");
  }
  // Each pair says whether the option was given and how to name it. The first one that lacks
  // --list is reported, in this order.
  for (const auto& [given, what] : {std::pair{options.PerPage != 0, "--paginate"},
                                    std::pair{options.Parts != 0, "--parts"},
                                    std::pair{!options.SearchIndex.empty(), "--search-index"}}) {
    if (given && options.ListFile.empty()) {
      Stop(std::string(what) + " needs --list: it works on the posts of the list");
    }
  }
  // WholeNumberOf never returns 0, so 0 here means that --jobs was not given.
  if (options.Jobs == 0) options.Jobs = std::min(CoresAvailable(), MaxJobs);
  return options;
}

}  // namespace

MdOptions ParseMdOptions(const std::vector<std::string>& args) {
  // Expanding comes first, so a response file may hold options together with their values, each on
  // its own line, or end in an option whose value follows on the command line.
  return ParseOptionList(ExpandResponseFiles(args));
}

}  // namespace prsloom
