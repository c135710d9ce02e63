// The search index file of a run, put in place only when its bytes change.
// The file as it stands is read once, a line at a time, and each of its lines
// known by its hash: a post that the cache vouches for takes its line from
// there, found by the hash that the cache kept, instead of being read again,
// and a run whose lines are the file's leaves it as it is.
#ifndef PRSLOOM_MD_SEARCH_FILE_H_
#define PRSLOOM_MD_SEARCH_FILE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_write.h"

namespace prsloom {

class SearchIndexFile {
 public:
  // Reads the lines of the index `name` as it stands. A file that is
  // missing, no regular file, or not in the form that Commit writes gives
  // none, and is replaced whole.
  explicit SearchIndexFile(std::string name);
  SearchIndexFile(const SearchIndexFile&) = delete;
  SearchIndexFile& operator=(const SearchIndexFile&) = delete;
  ~SearchIndexFile();

  // The hash by which a line is known; never 0, which the cache keeps for none.
  static std::uint64_t HashOfLine(std::string_view line);

  // True when the file as it stands holds a line of hash `hash`.
  bool Holds(std::uint64_t hash) const;

  // The next line of the index: `line` as given, or, when `line` is empty,
  // the line of hash `hash` from the file as it stands (Holds(hash) must be
  // true). A line that changed since it was read stops the run.
  void Add(std::uint64_t hash, std::string_view line);

  // After the last line: puts the index in place, "[", the lines one a line
  // with commas between them, "]", unless the file holds exactly that.
  void Commit();

 private:
  struct OldLine {
    std::uint64_t Hash = 0;
    std::uint64_t At = 0;  // where the line starts in the file
    std::uint64_t Size = 0;
  };
  std::string name_;
  int fd_ = -1;
  std::vector<OldLine> old_;           // in the file's order
  std::vector<std::uint32_t> byHash_;  // the numbers of old_, sorted by hash
  std::size_t added_ = 0;
  bool same_ = true;  // the lines so far are the file's first ones
  bool valid_ = false;
  PendingFile out_;
  std::string outBuffer_;
  // A window of the file as it stands, for the lines taken from it.
  std::string window_;
  std::uint64_t windowAt_ = 0;

  void Scan();
  const OldLine* Find(std::uint64_t hash) const;
  std::string_view OldBytes(const OldLine& line);
  void Put(std::string_view bytes);
  void StartWriting();
};

}  // namespace prsloom

#endif  // PRSLOOM_MD_SEARCH_FILE_H_
