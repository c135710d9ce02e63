// The posts of a run: each read from its file (or recalled from the cache),
// checked, and kept as the little that the lists and the other posts' files
// need of it, until its own file is written.
#ifndef PRSLOOM_MD_POST_STORE_H_
#define PRSLOOM_MD_POST_STORE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "md/front_matter.h"
#include "md/md_inputs.h"
#include "md/md_options.h"
#include "md/post_date.h"

namespace prsloom {

class RenderCache;
struct PostPlace;

// A post as read from its file; the run keeps only a KeptPost of it.
struct Post {
  std::string Source;   // the Markdown file, as named
  std::string VarName;  // the variable file it gives
  std::string Slug;
  std::vector<FrontField> Fields;
  bool Draft = false;  // "draft: true", "published: false", or in a "_drafts" folder
  bool Listed = true;  // not "list: false"
  unsigned long BodyLine = 1;  // the line of the file on which the Markdown starts
  std::optional<std::int64_t> PublishAt;  // its date, in seconds since 1970 UTC
  std::optional<std::int64_t> ExpireAt;   // its "expiryDate"
};

// True when `post` is left out of a run that started at `now` (seconds since
// 1970 UTC): a draft without --drafts, or, without --future, a post dated
// after `now` or whose expiry date has come.
bool IsHeldBack(const Post& post, const MdOptions& options, std::int64_t now);

// The field of `post` whose key is `key` in any ASCII case, or null.
const FrontField* FindField(const Post& post, std::string_view key);

// Stops with "FILE:LINE: "KEY" WHY" for `field` of `post`.
[[noreturn]] void StopAtField(const Post& post, const FrontField& field, std::string_view why);

// Reads the date of `key` in `post` into `date`: false for a post without
// it. Stops with "FILE:LINE: "KEY" is not an ISO date: "VALUE" ..." for a
// value that is no date.
bool DateOf(const Post& post, std::string_view key, PostDate& date);

// The post `source` whose front matter is `fields`. Its date comes from a
// file named "YYYY-MM-DD-slug" when the front matter gives none, and its slug
// from a "slug" key, or from the file name without such a date. Stops for a
// "draft", "published" or "list" value that is not yes or no, a date that is
// no date, and a slug that cannot name a page.
Post PostOf(const std::string& source, std::vector<FrontField> fields, const MdOptions& options);

// Reads the post `source`; with `body`, gives its Markdown after the front
// matter there too, and with `warnings` the warnings of its front matter.
Post ReadPost(const std::string& source, const MdOptions& options, std::string* body = nullptr,
              std::vector<std::string>* warnings = nullptr);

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
// grows little with its posts. The rest of the post is read again on the
// thread that writes its file. A value that a list or another post's file
// needs must be kept here.
class KeptPost {
 public:
  // `source` names the post's file, and lasts as long as the KeptPost.
  KeptPost(std::string_view source, const Post& post, const PostOrigin& origin,
           const MdOptions& options, ByteStore& store);

  std::string Source() const { return std::string(source_, sourceSize_); }
  std::string Slug() const {
    return std::string(packed_ + titleSize_ + sortSize_, slugSize_);
  }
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
  // Where its page goes and its old addresses: null unless the run gives addresses.
  const PostPlace* Place() const { return place_.get(); }

 private:
  const char* source_ = nullptr;
  const char* packed_ = nullptr;  // the title, the sort key's value, then the slug
  std::uint64_t mdPrint_ = 0;
  std::uint32_t sourceSize_ = 0;  // a name, a title and a value are far smaller than 4 GiB
  std::uint32_t titleSize_ = 0;
  std::uint32_t sortSize_ = 0;
  std::uint32_t slugSize_ = 0;
  bool hasTitle_ = false;
  bool listed_ = true;
  bool fromCache_ = false;
  std::unique_ptr<std::vector<KeptTerms>> terms_;  // only with --taxonomy
  std::shared_ptr<const PostPlace> place_;         // only with addresses
};

// Reads every post, checks it and keeps what the run needs of it in `posts`
// and `store` (the drafts left out are named in `drafts`), with every key of
// the run in `keys`. The failures come in the order of one post after the
// other: those of reading first, then two posts at one name, then values too
// long.
void ReadPosts(const NameList& files, const MdOptions& options, const RenderCache& cache,
               std::int64_t runStart, ByteStore& store, std::vector<KeptPost>& posts,
               std::vector<std::string>& keys, std::vector<std::string>& drafts);

}  // namespace prsloom

#endif  // PRSLOOM_MD_POST_STORE_H_
