// What a run of prsloom-md keeps for the next: for each variable file, the
// hash of the Markdown body it was made from and of the parts of it that the
// rendering gave, so that a body that did not change is not rendered again.
// The parts themselves stay in the variable file, where the hashes confirm
// them; the cache file is small and holds no text.
#ifndef PRSLOOM_MD_RENDER_CACHE_H_
#define PRSLOOM_MD_RENDER_CACHE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace prsloom {

// A 64-bit hash of every byte of `bytes`, mixed with `seed`.
std::uint64_t HashBytes(std::string_view bytes, std::uint64_t seed = 0);

struct CachedBody {
  std::uint64_t Key = 0;          // the hash of the body, seeded with the run's fingerprint
  std::uint64_t BlocksHash = 0;   // the hash of the variable file's multi-line values
  std::uint64_t SummaryHash = 0;  // the hash of the summary that the rendering gave
  std::uint32_t BlocksSize = 0;   // their size: they end the file
  std::uint32_t Words = 0;        // the words that the rendering counted
};

class RenderCache {
 public:
  // Reads the cache file `name`. A file that is missing, cut short, damaged,
  // of another format or written under another `fingerprint` (program
  // version, library versions, options that change the HTML) gives an empty
  // cache, and is replaced by Save. `count` is the number of entries the run
  // will record.
  RenderCache(std::string name, std::uint64_t fingerprint, std::size_t count);

  // The entry kept for the variable file `varName`, or nullptr. Safe from
  // several threads at once.
  const CachedBody* Find(std::string_view varName) const;

  // Records `entry` for `varName`, for the next run; in the order of the
  // run, so that the file's bytes depend on nothing else.
  void Record(std::string_view varName, const CachedBody& entry);

  // Writes the recorded entries, whole, when they differ from the file's.
  // Find gives nothing after it.
  void Save();

 private:
  struct Entry {
    std::uint64_t NameHash = 0;
    CachedBody Body;
  };
  std::string name_;
  std::uint64_t fingerprint_;
  std::vector<Entry> found_;  // the file's, sorted by NameHash
  std::size_t fileSize_ = 0;  // the file as read, when it was a good one
  std::uint64_t fileChecksum_ = 0;
  std::string recorded_;  // the new file, as its entries come
  std::size_t recordedCount_ = 0;
};

}  // namespace prsloom

#endif  // PRSLOOM_MD_RENDER_CACHE_H_
