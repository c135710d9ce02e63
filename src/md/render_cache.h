// What a run of prsloom-md keeps for the next, per post: the stamps of its
// Markdown file and of its variable file, its front matter, the hashes of its
// rendered body, of what its variable file takes from other posts and of its
// line of the search index. A post whose files are as they were is then
// neither read nor written, and a body that did not change is not rendered
// again. The rendered parts stay in the variable file, where the hashes
// confirm them, and the search index's line in that file.
#ifndef PRSLOOM_MD_RENDER_CACHE_H_
#define PRSLOOM_MD_RENDER_CACHE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_write.h"
#include "md/front_matter.h"

namespace prsloom {

// A 64-bit hash of every byte of `bytes`, mixed with `seed`.
std::uint64_t HashBytes(std::string_view bytes, std::uint64_t seed = 0);

// The print of file `name` that the cache compares: a hash of its stamp, or 0
// when it is no regular file or changed too shortly before `runStartNs` to be
// told apart by its stamp from a change yet to come. Take it before reading
// the file, so that it can only be older than what is read.
std::uint64_t FilePrint(const std::string& name, std::int64_t runStartNs);

// A hash of the name and the bytes of every file in folder `name` (not in
// the folders below it), in name order; of the name alone when it is no
// folder. Stops with a report when a file there cannot be read.
std::uint64_t FolderContentsPrint(const std::string& name);

// The front matter `fields` as the cache keeps it, and back.
std::string FieldsRecord(const std::vector<FrontField>& fields);
std::vector<FrontField> FieldsOfRecord(std::string_view record);

struct CachedBody {
  std::uint64_t Key = 0;          // the hash of the body, seeded with the run's fingerprint
  std::uint64_t BlocksHash = 0;   // the hash of the variable file's multi-line values
  std::uint64_t SummaryHash = 0;  // the hash of the summary that the rendering gave
  std::uint32_t BlocksSize = 0;   // their size: they end the file
  std::uint32_t Words = 0;        // the words that the rendering counted
};

struct CachedPost {
  std::uint64_t MdPrint = 0;      // FilePrint of the Markdown file as it was read
  std::uint64_t VarPrint = 0;     // FilePrint of the variable file once it held its text
  std::uint64_t InputsHash = 0;   // what its text took from the other posts and the run
  std::uint64_t SearchLine = 0;   // the hash of its line of the search index, or 0 for none
  std::string_view FrontMatter;   // FieldsRecord of the Markdown file's
  CachedBody Body;
};

class RenderCache {
 public:
  // Reads the cache file `name`. A file that is missing, cut short, damaged,
  // of another format or written under another `renderPrint` (program
  // version, library versions, options that change the HTML) gives an empty
  // cache, and is replaced by Save. Under another `runPrint` (any option that
  // changes what the run writes) its bodies are found, but no file print.
  RenderCache(std::string name, std::uint64_t renderPrint, std::uint64_t runPrint);

  // True when the cache holds no post: the file was missing, damaged or
  // written under other options.
  bool Empty() const { return found_.empty(); }

  // The entry kept for the post read from `source`, or nullopt; it points
  // into the cache, valid until Save. Safe from several threads at once.
  std::optional<CachedPost> Find(std::string_view source) const;

  // Records `entry` for `source`, for the next run; in the order of the run,
  // so that the file's bytes depend on nothing else.
  void Record(std::string_view source, const CachedPost& entry);

  // Puts the recorded entries in place of the file's when they differ from
  // them. Find gives nothing after it.
  void Save();

 private:
  struct Entry {
    std::uint64_t NameHash = 0;
    std::size_t At = 0;  // where it starts in file_
  };
  std::string name_;
  std::uint64_t renderPrint_;
  std::uint64_t runPrint_;
  bool printsHold_ = false;   // the file was written under this run's options
  std::string file_;          // the file as read, when it was a good one
  std::vector<Entry> found_;  // its entries, sorted by NameHash
  std::uint64_t fileChecksum_ = 0;
  // The new file, as its entries come: those not yet in stream_, or all
  // when no temporary file could be made.
  std::string recorded_;
  std::size_t recordedCount_ = 0;
  PendingFile stream_;
  bool triedStream_ = false;
  bool streaming_ = false;
  std::uint64_t streamed_ = 0;  // the bytes in stream_
  Status streamFailure_;        // a write to it that failed

  static constexpr std::size_t StreamBlock = std::size_t{1} << 16;
  void StreamRecorded();
  void SaveStreamed();
};

}  // namespace prsloom

#endif  // PRSLOOM_MD_RENDER_CACHE_H_
