// Large files seen in place through a read-only mapping, and the hint that
// backs a large buffer with huge pages.
#ifndef PRSLOOM_TEXT_MAPPED_FILE_H_
#define PRSLOOM_TEXT_MAPPED_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/disk.h"

namespace prsloom {

// A large file's bytes seen in place through a read-only mapping, with no copy.
// Another process may cut the file short while it is mapped, and touching a
// page past its new end raises SIGBUS. A handler catches that fault when it
// falls in a mapping made here: it puts zero pages in place of the whole
// mapping, so that the reader goes on, and marks the mapping cut short. A
// reader that sees CutShort() after its work must not use what it made from
// the bytes; it reads the file again instead. A fault anywhere else goes to
// the handler that was there before, or ends the program as it always did.
class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // Maps the open `file`, known to hold `size` bytes (more than 0), and
  // returns true; false, mapping nothing, where the system cannot or too
  // many mappings are in use. The file stays open.
  bool Map(const OpenFile& file, std::uint64_t size);

  std::string_view View() const { return {data_, size_}; }

  // True once the file was found cut short under the mapping.
  bool CutShort() const;

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  int slot_ = -1;  // its entry among the guarded ranges
};

// True while a mapping that is still in use has been cut short: what is made
// from it meanwhile, an error line included, is made from zeros.
bool AnyMappingCutShort();

// Thrown in place of an error line while a mapping in use is cut short: the
// error may come from the zeros. The reader of that mapping catches it.
struct MappedInputCut {};

// A file this size or larger is read through a mapping where it can be.
constexpr std::size_t MapMinimum = std::size_t{1} << 20;

// Asks that the memory of a large buffer be backed by huge pages, so that
// filling it takes one page fault per 2 MB instead of one per 4 KB. A hint
// only: it changes no byte, and does nothing for a buffer under
// HugePageMinimum, where the system does not offer it, or when it is refused.
void AdviseHugePages(char* data, std::size_t size);

// The least size of a buffer worth backing by huge pages.
constexpr std::size_t HugePageMinimum = std::size_t{4} << 20;

}  // namespace prsloom

#endif  // PRSLOOM_TEXT_MAPPED_FILE_H_
