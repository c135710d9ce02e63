#include "md/write_plan.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "base/file_read.h"
#include "base/file_write.h"
#include "base/shown_text.h"
#include "md/bundle_files.h"
#include "md/highlight.h"
#include "md/image_sizes.h"
#include "md/katex_render.h"
#include "md/markdown.h"
#include "md/md_inputs.h"
#include "md/md_stop.h"
#include "md/md_version.h"
#include "md/parallel_posts.h"
#include "md/post_address.h"
#include "md/post_text.h"
#include "md/search_file.h"
#include "md/shipped_languages.h"
#include "md/site_outputs.h"
#include "md/stale_files.h"
#include "md/taxonomy.h"
#include "text/console.h"
#include "text/string_ops.h"

namespace prsloom {

namespace {

constexpr char CtrlZ = 26;

// Posts checked against the cache at once: their checks are held until they
// are written, so a run holds this many, whatever its size.
constexpr std::size_t CheckWindow = 4096;

// Changed whenever the same post would be read into other fields.
constexpr std::string_view ReadingRules = "YAML, TOML or JSON; keys in lower case";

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
      Stop(ShownName(name) +
           " cannot stand in a list file (it holds a line end, Ctrl-Z, \"^\" or \"~\")");
    }
  }
}

// The list files of every taxonomy, beside the main list: the listed posts
// in list order, then the others.
std::vector<OutputFile> TaxonomyOutputs(const std::vector<KeptPost>& posts,
                                        const std::vector<const KeptPost*>& order,
                                        const MdOptions& options, std::vector<SitePage>& pages) {
  const TaxonomyStyle style{options.Addresses(), IsPretty(options.Permalink), options.PerPage,
                            options.Parts};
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
    for (OutputFile& file : TaxonomyFiles(key, FolderOf(options.ListFile), members, style, &pages)) {
      files.push_back(std::move(file));
    }
  }
  return files;
}

void WriteOutputFile(const OutputFile& file) {
  Must(MakeFolders(FolderOf(file.Name)));
  Must(ReplaceFile(file.Name, file.Bytes));
}

// Writes `first`, then `others` in their order. The files that hold their
// bytes already, most of them in a run after a small change, are found, and
// the others written beside their places, on every thread (a few at a time
// each, since a new file stays open until it is put in place); they are put
// in place here, in order, as one thread would.
void WriteOutputFiles(const OutputFile& first, const std::vector<OutputFile>& others,
                      unsigned jobs) {
  WriteOutputFile(first);
  constexpr std::size_t FilesInHand = 4;
  MapInOrderBatched<PendingFile>(
      others.size(), jobs, FilesInHand,
      [&](std::size_t i) {
        if (FileHolds(others[i].Name, others[i].Bytes)) return PendingFile();
        Must(MakeFolders(FolderOf(others[i].Name)));
        return Must(PrepareFile(others[i].Name, others[i].Bytes));
      },
      [&](std::size_t, PendingFile file) { Must(file.Commit()); });
}

// A post's file, ready to be put in place, and what the cache keeps of it.
struct WrittenPost {
  PendingFile File;
  CachedBody Entry;
  std::uint64_t VarPrint = 0;    // of the file as read and found right, or 0
  std::uint64_t InputsHash = 0;  // what its text takes from the other posts
  std::string FrontMatter;       // as the cache keeps it, when the post was read here
  bool Rendered = false;         // not taken from the cache
  bool Read = true;              // not left as it was, unread, as the cache allowed
  std::vector<std::string> Warnings;  // of its rendering, for standard error in order
  std::string SearchLine;        // its line of the search index, when it has one
};

// Each part with its size before it, so that no two lists of parts give one text.
void AddPart(std::string& text, std::string_view part) {
  text += DecimalText(part.size());
  text += ':';
  text += part;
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
      if (neighbour->Place() != nullptr) AddPart(text, neighbour->Place()->Where.Link);
    }
  }
  return HashBytes(text, keysHash);
}

std::uint64_t KeysHashOf(const std::vector<std::string>& keys) {
  std::string text;
  for (const std::string& key : keys) AddPart(text, key);
  return HashBytes(text);
}

// Writes the variable files of `order` in that order: with a list, its first
// `linked` posts link to their neighbours among them and the others have
// empty links. The text of each is made and written whole on any thread,
// then put in place here, in order: a failure leaves the files of the posts
// before it, as one thread would. A body rendered by an earlier run, as the
// cache confirms, is taken from the post's file instead of rendered again;
// a file that the cache vouches for, made from the same post and the same
// inputs, is not even read. With `search`, the first `linked` posts' lines
// go to it in order: the line of a file that was not read is the one that
// the index holds already, found by the hash that the cache kept.
void WritePostFiles(const std::vector<const KeptPost*>& order, std::size_t linked,
                    const std::vector<std::string>& keys, const MdOptions& options,
                    RenderCache& cache, std::int64_t runStart, SearchIndexFile* search,
                    RenderWorkers& workers) {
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
      std::uint64_t searchLine = 0;
      if (search != nullptr && recorded < linked) {
        if (!written.SearchLine.empty()) {
          searchLine = SearchIndexFile::HashOfLine(written.SearchLine);
          search->Add(searchLine, written.SearchLine);
        } else if (check.Done && check.Cached->SearchLine != 0 &&
                   search->Holds(check.Cached->SearchLine)) {
          searchLine = check.Cached->SearchLine;
          search->Add(searchLine, {});
        } else {
          // Not in the index as it stands: made from the post's files.
          const std::string line = SearchLineOf(ReadPost(kept.Source(), options),
                                                Must(ReadFileBytes(kept.VarName(options))), kept);
          searchLine = SearchIndexFile::HashOfLine(line);
          search->Add(searchLine, line);
        }
      }
      cache.Record(kept.Source(), {kept.MdPrint(), written.VarPrint, written.InputsHash,
                                   searchLine, frontMatter, written.Entry});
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
    // A feed of summaries takes the front matter's summary into the rendering.
    const FrontField* summaryField = FindField(post, "summary");
    // So does the separator that ends the summary, and with the images'
    // sizes the folder of the page, from which its relative images are named.
    std::string pageFolder;
    const bool inFolder = !options.ImageSizes.empty() && kept.Place() != nullptr &&
                          PageFolderBelow(options.ImageSizes, options.PagesDir,
                                          kept.Place()->Where.Path, &pageFolder);
    std::uint64_t seed = HashBytes(SummarySeparatorOf(post), fingerprint);
    if (inFolder) seed = HashBytes(pageFolder, seed);
    const std::uint64_t key =
        options.FeedContent == MdOptions::FeedMode::Summary && summaryField != nullptr
            ? HashBytes(body, HashBytes(summaryField->Value, seed))
            : HashBytes(body, seed);
    std::string existing;
    std::optional<RenderedBody> rendered;
    if (cached && cached->Body.Key == key && KindOfPath(varName) == PathKind::File) {
      existing = Must(ReadFileBytes(varName));
      rendered = CachedBodyIn(existing, cached->Body, FindField(post, "summary") == nullptr);
      if (rendered) written.Entry = cached->Body;
    }
    if (!rendered) {
      rendered = RenderBody(post, body, options, workers, inFolder ? &pageFolder : nullptr);
      written.Entry = CacheEntryOf(key, *rendered);
      written.Rendered = true;
      written.Warnings = std::move(rendered->Warnings);
    }
    const Neighbours around = neighboursOf(i);
    const std::string text =
        PostText(post, *rendered, keys, listed ? &around : nullptr, options, kept.Place());
    if (existing.empty() || text != existing) {
      written.File = Must(PrepareFile(varName, text));
      written.VarPrint = 0;  // new, or not what it was: its print must wait for the next run
    }
    if (search != nullptr && i < linked) written.SearchLine = SearchLineOf(post, text, kept);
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
    // Workers are started here, between the windows, while no thread runs.
    const unsigned jobs = todo.empty() ? 1
                                       : workers.Grow(ThreadsAllowed(static_cast<unsigned>(
                                             std::min<std::size_t>(options.Jobs, todo.size()))));
    MapInOrder<WrittenPost>(todo.size(), jobs, prepare,
                            [&](std::size_t n, WrittenPost written) {
                              for (const std::string& warning : written.Warnings) {
                                WriteErr("prsloom-md: " + warning);
                              }
                              Must(written.File.Commit());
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

}  // namespace

std::uint64_t RenderFingerprint(const MdOptions& options) {
  std::string math = "math " + DecimalText(static_cast<std::size_t>(options.Math));
  if (options.Math == MdOptions::MathMode::Katex) math += " katex " + StartKatex();
  math += " feed " + DecimalText(static_cast<std::size_t>(options.FeedContent));
  std::string text = std::string(MdVersion) + "\n" + MarkdownLibraryVersion() + "\n" +
                     HighlighterVersion() + "\n" + MarkdownOptionsText(options.Markdown) + "\n" +
                     math;
  // The images' sizes go into each body that shows one.
  if (!options.ImageSizes.empty())
    text += "\nimages " + ImageSizesText(ImageSizesFrom(options.ImageSizes));
  if (options.Markdown.Highlight) {
    // Other language definitions colour the same code otherwise. Read once a
    // process: the run takes the print more than once.
    static const std::string definitions = [] {
      const std::string folder = HighlightDefinitionsFolder();
      const std::string shipped = ShippedLanguagesFolder();
      return folder + "\n" + DecimalText(FolderContentsPrint(folder)) + "\n" + shipped + "\n" +
             DecimalText(shipped.empty() ? 0 : FolderContentsPrint(shipped));
    }();
    text += "\n" + definitions;
  }
  return HashBytes(text);
}

std::uint64_t RunFingerprint(const MdOptions& options) {
  std::string text = DecimalText(RenderFingerprint(options));
  const std::string perPage = DecimalText(options.PerPage);
  // How posts are read: front matter kept by an older reading is not taken.
  AddPart(text, ReadingRules);
  for (const std::string* part : {&options.OutDir, &options.ListFile, &options.SortKey,
                                  &options.DateFormat, &options.Permalink, &options.PagesDir,
                                  &perPage, &options.SearchIndex}) {
    AddPart(text, *part);
  }
  for (const bool flag : {options.Ascending, options.RawValues, options.FrontMatter,
                          options.Drafts, options.Future}) {
    text += flag ? '1' : '0';
  }
  for (const std::vector<std::string>* list : {&options.Taxonomies, &options.Inputs}) {
    text += DecimalText(list->size());
    for (const std::string& part : *list) AddPart(text, part);
  }
  return HashBytes(text);
}

std::string CacheFileOf(const MdOptions& options, const std::string& firstVarName) {
  if (!options.ListFile.empty()) {
    const std::size_t slash = options.ListFile.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    return options.ListFile.substr(0, base) + "." + options.ListFile.substr(base) +
           ".prsloom-md-cache";
  }
  return FolderOf(firstVarName) + ".prsloom-md-cache";
}

void ConvertPosts(const std::vector<KeptPost>& posts, const std::vector<std::string>& keys,
                  const MdOptions& options, RenderCache& cache, std::int64_t runStart,
                  RenderWorkers& workers) {
  if (!options.OutDir.empty()) Must(MakeFolders(options.OutDir));
  std::vector<SitePage> pages;
  if (options.ListFile.empty()) {
    std::vector<const KeptPost*> named;
    for (const KeptPost& post : posts) named.push_back(&post);
    SiteOutputs({}, posts, options, pages);
    WritePostFiles(named, 0, keys, options, cache, runStart, nullptr, workers);
    MakePageFolders(pages, options);
    CopyBundleFiles(posts, options);
    return;
  }
  std::vector<const KeptPost*> order = ListOrder(posts, options);
  for (const KeptPost* post : order) RequireListableName(post->VarName(options));
  std::vector<OutputFile> taxonomies = TaxonomyOutputs(posts, order, options, pages);
  // Every page's file is known before any is written: two at one name stop the run here.
  for (OutputFile& file : SiteOutputs(order, posts, options, pages)) {
    taxonomies.push_back(std::move(file));
  }
  const std::size_t linked = order.size();
  for (const KeptPost& post : posts) {
    if (!post.Listed()) order.push_back(&post);
  }
  // The index as it stands is read before any post is written.
  std::optional<SearchIndexFile> search;
  if (!options.SearchIndex.empty()) search.emplace(options.SearchIndex);
  WritePostFiles(order, linked, keys, options, cache, runStart, search ? &*search : nullptr,
                 workers);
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
  RemoveStaleListFiles(taxonomies, options);
  MakePageFolders(pages, options);
  CopyBundleFiles(posts, options);
  if (search) search->Commit();
}

void RemoveStaleVarFiles(const std::vector<std::string>& drafts,
                         const std::vector<std::uint64_t>& written, const MdOptions& options,
                         const SeenVarFiles* seen) {
  for (const std::string& draft : drafts) {
    const std::string name = VarNameOf(draft, options);
    if (SourceOfVarFile(name) == draft) Must(RemoveFile(name));
  }
  // Each file is looked at as it is found: a folder of many posts has as many.
  auto removeIfStale = [&](const OwnVarFile& file) {
    if (VarNameOf(file.Source, options) == file.Name && IsUnderFolderInput(file.Source, options) &&
        KindOfPath(file.Source) == PathKind::Missing) {
      Must(RemoveFile(file.Name));
    }
  };
  auto isWritten = [&](const std::string& name) {
    return std::binary_search(written.begin(), written.end(), HashBytes(name));
  };
  if (!options.OutDir.empty()) {
    VisitOwnVarFiles(options.OutDir, false, isWritten, removeIfStale);
  } else if (seen != nullptr && seen->Whole) {
    for (std::size_t i = 0; i < seen->Names.size(); ++i) {
      const std::string name(seen->Names[i]);
      if (isWritten(name)) continue;
      std::string source = SourceOfVarFile(name);
      if (!source.empty()) removeIfStale({name, std::move(source)});
    }
  } else {
    for (const std::string& input : options.Inputs) {
      if (KindOfPath(input) == PathKind::Folder) {
        VisitOwnVarFiles(input, true, isWritten, removeIfStale);
      }
    }
  }
}

}  // namespace prsloom
