#include "md/md_program.h"

#include <algorithm>
#include <cstdint>

#include "base/file_read.h"
#include "base/shown_text.h"
#include "md/bundle_files.h"
#include "md/data_files.h"
#include "md/highlight.h"
#include "md/katex_render.h"
#include "md/markdown.h"
#include "md/md_inputs.h"
#include "md/md_options.h"
#include "md/md_stop.h"
#include "md/md_version.h"
#include "md/parallel_posts.h"
#include "md/post_store.h"
#include "md/render_cache.h"
#include "md/render_workers.h"
#include "md/write_plan.h"
#include "text/console.h"
#include "text/fatal_stop.h"
#include "text/run_state.h"
#include "text/string_ops.h"

namespace prsloom {

namespace {

// The names, in one line, at most `most` of them and then how many more.
std::string NamesInOneLine(const std::vector<std::string>& names, std::size_t most) {
  std::string line;
  for (std::size_t i = 0; i < names.size() && i < most; ++i) {
    if (i > 0) line += ", ";
    line += ShownName(names[i]);
  }
  if (names.size() > most) line += " and " + DecimalText(names.size() - most) + " more";
  return line;
}

// Files in a posts folder that are no posts are named, so that none is left
// out in silence, in one line however many they are.
void WarnOfOthers(const std::vector<std::string>& others) {
  if (others.empty()) return;
  WriteErr("prsloom-md: warning: " + DecimalText(others.size()) +
           (others.size() == 1 ? " file is no post and is" : " files are no posts and are") +
           " left out: " + NamesInOneLine(others, 20));
}

void RunMd(const std::vector<std::string>& args) {
  if (!args.empty() && args[0] == "data") {
    RunDataCommand({args.begin() + 1, args.end()});
    return;
  }
  const MdOptions options = ParseMdOptions(args);
  if (options.Help) {
    WriteOut(MdHelpText);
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
  std::vector<std::string> others;
  SeenVarFiles varFiles;
  const NameList files = CollectInputs(options.Inputs, others, &varFiles);
  WarnOfOthers(others);
  if (files.empty()) {
    WriteErr("prsloom-md: warning: no post found in " + NamesInOneLine(options.Inputs, options.Inputs.size()) +
             " (Markdown files end in .md, .markdown, .mdown, .mkd or .mkdn)");
  }
  if (options.ListInputs) {
    for (std::size_t i = 0; i < files.size(); ++i) WriteOut({files[i], "\n"});
    return;
  }
  if (options.ListBundleFiles) {
    PrintBundleFiles(files, options);
    return;
  }
  // Before any print is taken: the clock against which the files' times are judged.
  const std::int64_t runStart = WallClockNs();
  std::vector<std::string> drafts;
  std::vector<std::uint64_t> written;
  {
    RenderCache cache(CacheFileOf(options, files.empty() ? "" : VarNameOf(std::string(files[0]), options)),
                      RenderFingerprint(options), RunFingerprint(options));
    // With nothing in the cache every post is rendered: the workers are
    // started now, while this process is small, so that starting them and
    // the pages that they share with it cost least. Otherwise they are
    // started once the posts to render are known, as many as those need.
    RenderWorkers workers(options.Markdown, options.PostSeconds);
    if (cache.Empty() && !files.empty()) {
      workers.Grow(ThreadsAllowed(static_cast<unsigned>(std::min<std::size_t>(options.Jobs, files.size()))));
    }
    ByteStore store;
    std::vector<KeptPost> posts;
    std::vector<std::string> keys;
    ReadPosts(files, options, cache, runStart, store, posts, keys, drafts);
    ConvertPosts(posts, keys, options, cache, runStart, workers);
    StopKatex();
    written.reserve(posts.size());
    for (const KeptPost& post : posts) written.push_back(HashBytes(post.VarName(options)));
    std::sort(written.begin(), written.end());
  }
  RemoveStaleVarFiles(drafts, written, options, &varFiles);
}

}  // namespace

int RunMdProgram(const std::vector<std::string>& args) {
  State.ProgramName = "prsloom-md";  // the core's reports name this program
  std::string report;
  try {
    RunMd(args);
    FlushOut();
    return 0;
  } catch (const MdStop& stop) {
    report = stop.report;
  } catch (const FatalStop& stop) {  // the core's console, the one edge with the core
    report = stop.report;
  }
  try {
    FlushOut();
  } catch (const FatalStop& failed) {  // standard output itself is broken
    if (report.empty()) report = failed.report;
  }
  WriteErr(report);
  return 1;
}

}  // namespace prsloom
