// The command line of prsloom-md: its options, read once into MdOptions, and
// the one way its own failures end the run.
#ifndef PRSLOOM_MD_MD_OPTIONS_H_
#define PRSLOOM_MD_MD_OPTIONS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "md/markdown.h"

namespace prsloom {

// More threads than this gain nothing, and each holds a file open.
constexpr unsigned MaxJobs = 256;

// Posts handed to a thread at once where most take a look at the cache and
// a file's stamp, and little else.
constexpr std::size_t QuickBatch = 32;

// The CPU time that one post may take while it is rendered, unless --time
// says otherwise: the Markdown library takes time with the square of some
// texts (thousands of images and links in one paragraph).
constexpr unsigned DefaultPostSeconds = 60;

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
  bool Future = false;  // --future: posts dated later than the run, or expired, too
  bool ListInputs = false;
  bool ListBundleFiles = false;  // --bundle-files: print where the bundles' files go
  MarkdownOptions Markdown = DefaultMarkdown();
  unsigned Jobs = 0;  // 0 until parsed: one per core
  unsigned PostSeconds = DefaultPostSeconds;  // the CPU time one post may take to render
  bool Help = false;
  bool Version = false;
  bool StyleSheet = false;
  // Addresses, pages of lists, the search index, math and feeds.
  std::string Permalink;    // --permalink: the pattern of a post's address
  std::string PagesDir;     // --pages: the folder of the pages, where their folders are made
  std::size_t PerPage = 0;  // --paginate: 0 keeps each list one page
  std::size_t Parts = 0;    // --parts: 0 cuts no list into parts
  std::string SearchIndex;  // --search-index: the JSON file to write
  std::string ImageSizes;   // --image-sizes: prsloom-site's list of resized images
  enum class MathMode { Off, Tex, Katex } Math = MathMode::Off;
  enum class FeedMode { None, Full, Summary } FeedContent = FeedMode::None;

  // True when posts, terms and pages get path, link and root values.
  bool Addresses() const { return !Permalink.empty() || !PagesDir.empty(); }

  static MarkdownOptions DefaultMarkdown() {
    MarkdownOptions markdown;
    markdown.HeadingIds = markdown.Footnotes = markdown.Highlight = true;
    return markdown;
  }
};

// The text of --help.
extern const char* const MdHelpText;

// Ends the run with "prsloom-md: TEXT" on standard error.
[[noreturn]] void Stop(std::string_view text);

// The options of `args`, after each "@FILE" before "--" is replaced by the
// lines of FILE. Stops on an unknown option, a missing or wrong value, and
// --taxonomy without --list.
MdOptions ParseMdOptions(const std::vector<std::string>& args);

}  // namespace prsloom

#endif  // PRSLOOM_MD_MD_OPTIONS_H_
