#include "md/post_store.h"

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <utility>

#include "base/file_read.h"
#include "base/shown_text.h"
#include "md/md_stop.h"
#include "md/parallel_posts.h"
#include "md/post_address.h"
#include "md/post_text.h"
#include "md/render_cache.h"
#include "text/console.h"
#include "text/string_ops.h"

namespace prsloom {

const FrontField* FindField(const Post& post, std::string_view key) {
  for (const FrontField& field : post.Fields) {
    if (EqualIgnoringAsciiCase(field.Key, key)) return &field;
  }
  return nullptr;
}

[[noreturn]] void StopAtField(const Post& post, const FrontField& field, std::string_view why) {
  std::string report =
      ShownName(post.Source) + ":" + DecimalText(field.Line) + ": \"" + field.Key + "\" ";
  report += why;
  throw MdStop{report};
}

bool DateOf(const Post& post, std::string_view key, PostDate& date) {
  const FrontField* field = FindField(post, key);
  if (field == nullptr || field->Value.empty()) return false;
  if (!ParsePostDate(field->Value, date)) {
    StopAtField(post, *field,
                "is not an ISO date: \"" + ShownName(field->Value) +
                    "\" (it takes YYYY-MM-DD, maybe followed by a time HH:MM or HH:MM:SS, "
                    "and Z, +HH:MM or +HHMM)");
  }
  return true;
}

namespace {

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

// Jekyll keeps its drafts in a folder of that name.
bool IsInDraftsFolder(std::string_view source) {
  return source.substr(0, 8) == "_drafts/" || source.find("/_drafts/") != std::string_view::npos;
}

// A slug names a page and stands in addresses: ASCII letters, digits, "-",
// "_" and ".", and the bytes of UTF-8 letters; not empty, "." not first.
bool IsPageSlug(std::string_view slug) {
  if (slug.empty() || slug[0] == '.') return false;
  for (const char c : slug) {
    const unsigned char byte = static_cast<unsigned char>(c);
    const bool ascii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.';
    if (!ascii && byte < 0x80) return false;
  }
  return true;
}

}  // namespace

Post PostOf(const std::string& source, std::vector<FrontField> fields, const MdOptions& options) {
  Post post;
  post.Source = source;
  post.VarName = VarNameOf(source, options);
  post.Slug = StemOf(source);
  post.Fields = std::move(fields);
  const std::string stem = FileStemOf(source);
  std::string_view nameDate;  // in `stem`
  SplitDatedName(stem, nameDate);
  if (!nameDate.empty() && FindField(post, "date") == nullptr) {
    FrontField date;
    date.Key = "date";
    date.Value = std::string(nameDate);
    date.Line = 1;
    post.Fields.push_back(std::move(date));
  }
  if (const FrontField* slug = FindField(post, "slug"); slug != nullptr) {
    if (!IsPageSlug(slug->Value)) {
      StopAtField(post, *slug,
                  "is not a slug: \"" + ShownName(slug->Value) +
                      "\" (it takes letters, digits, \"-\", \"_\" and \".\", not first)");
    }
    post.Slug = slug->Value;
  }
  post.Draft = FlagOf(post, "draft", false) || !FlagOf(post, "published", true) ||
               IsInDraftsFolder(source);
  post.Listed = FlagOf(post, "list", true);
  PostDate date;
  if (DateOf(post, "date", date)) post.PublishAt = SecondsSinceEpoch(date);
  if (DateOf(post, "expirydate", date)) post.ExpireAt = SecondsSinceEpoch(date);
  return post;
}

bool IsHeldBack(const Post& post, const MdOptions& options, std::int64_t now) {
  if (post.Draft && !options.Drafts) return true;
  if (options.Future) return false;
  return (post.PublishAt && *post.PublishAt > now) || (post.ExpireAt && *post.ExpireAt <= now);
}

Post ReadPost(const std::string& source, const MdOptions& options, std::string* body,
              std::vector<std::string>* warnings) {
  std::string text = Must(ReadFileBytes(source));
  std::vector<FrontField> fields;
  unsigned long bodyLine = 1;
  if (options.FrontMatter) {
    SplitPost split = SplitFrontMatter(source, text);
    fields = std::move(split.Fields);
    if (warnings != nullptr) *warnings = std::move(split.Warnings);
    const std::size_t cut = text.size() - split.Body.size();
    bodyLine += static_cast<unsigned long>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(cut), '\n'));
    // The body is the end of the text: cut the front matter off in place.
    text.erase(0, cut);
  }
  if (body != nullptr) *body = std::move(text);
  Post post = PostOf(source, std::move(fields), options);
  post.BodyLine = bodyLine;
  return post;
}

KeptPost::KeptPost(std::string_view source, const Post& post, const PostOrigin& origin,
                   const MdOptions& options, ByteStore& store)
    : source_(source.data()),
      mdPrint_(origin.MdPrint),
      sourceSize_(static_cast<std::uint32_t>(source.size())),
      listed_(post.Listed),
      fromCache_(origin.FromCache) {
  const FrontField* title = FindField(post, "title");
  const FrontField* sortBy = FindField(post, options.SortKey);
  const std::string_view parts[] = {title ? title->Value : std::string_view(),
                                    sortBy ? sortBy->Value : std::string_view(), post.Slug};
  hasTitle_ = title != nullptr;
  titleSize_ = static_cast<std::uint32_t>(parts[0].size());
  sortSize_ = static_cast<std::uint32_t>(parts[1].size());
  slugSize_ = static_cast<std::uint32_t>(parts[2].size());
  char* next = store.Room(titleSize_ + sortSize_ + slugSize_);
  packed_ = next;
  for (const std::string_view part : parts) next = std::copy(part.begin(), part.end(), next);
  if (options.Addresses()) place_ = std::make_shared<const PostPlace>(PlaceOfPost(post, options));
  if (options.Taxonomies.empty()) return;
  terms_ = std::make_unique<std::vector<KeptTerms>>();
  for (const std::string& key : options.Taxonomies) {
    const FrontField* field = FindField(post, key);
    terms_->push_back(field ? KeptTerms{ItemsOf(*field), field->Line} : KeptTerms{});
  }
}

namespace {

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
    Stop(ShownName(posts[twins->first].Source()) + " and " +
         ShownName(posts[twins->second].Source()) + " would both write " +
         ShownName(posts[twins->first].VarName(options)));
  }
}

// Two posts of one run would make the same page.
void RequireDistinctSlugs(const std::vector<KeptPost>& posts) {
  const auto twins = FirstTwins(posts.size(), [&](std::size_t i) { return posts[i].Slug(); });
  if (twins) {
    Stop(ShownName(posts[twins->first].Source()) + " and " +
         ShownName(posts[twins->second].Source()) + " have the same slug, " +
         ShownName(posts[twins->first].Slug()));
  }
}

// Adds the keys of `post` that `keys` lacks: every key that any post has, in
// the order first met. `known` holds the keys so far, so that a post of many
// keys costs time in step with them.
void AddKeysOfPost(const Post& post, std::vector<std::string>& keys,
                   std::unordered_set<std::string>& known) {
  for (const FrontField& field : post.Fields) {
    if (known.insert(field.Key).second) keys.push_back(field.Key);
  }
}

// A post as read, how, and the first report of a value too long for a line.
struct ReadResult {
  Post Read;
  PostOrigin Origin;
  std::string LineReport;
  std::vector<std::string> Warnings;  // of its front matter, when it was read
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
    result.Read = ReadPost(source, options, nullptr, &result.Warnings);
  }
  return result;
}

}  // namespace

void ReadPosts(const NameList& files, const MdOptions& options,
               const RenderCache& cache, std::int64_t runStart, ByteStore& store,
               std::vector<KeptPost>& posts, std::vector<std::string>& keys,
               std::vector<std::string>& drafts) {
  const std::int64_t now = runStart / 1000000000;
  auto read = [&](std::size_t i) {
    ReadResult result = ReadOrRecallPost(std::string(files[i]), options, cache, runStart);
    // A post recalled from the cache passed this check in the run that kept
    // it, with the same front matter and the same options: a run that fails
    // it keeps no cache.
    if (!result.Origin.FromCache && !IsHeldBack(result.Read, options, now)) {
      try {
        RequireOneLineValues(result.Read, options);
      } catch (const MdStop& stop) {
        result.LineReport = stop.report;
      }
    }
    return result;
  };
  std::string firstLineReport;
  std::unordered_set<std::string> known;
  posts.reserve(files.size());
  MapInOrderBatched<ReadResult>(files.size(), options.Jobs, QuickBatch, read, [&](std::size_t i,
                                                                             ReadResult result) {
    for (const std::string& warning : result.Warnings) WriteErr("prsloom-md: " + warning);
    if (IsHeldBack(result.Read, options, now)) {
      drafts.emplace_back(files[i]);
      return;
    }
    posts.emplace_back(files[i], result.Read, result.Origin, options, store);
    AddKeysOfPost(result.Read, keys, known);
    if (firstLineReport.empty()) firstLineReport = std::move(result.LineReport);
  });
  RequireDistinctVarNames(posts, options);
  RequireDistinctSlugs(posts);
  if (!firstLineReport.empty()) throw MdStop{firstLineReport};
}

}  // namespace prsloom
