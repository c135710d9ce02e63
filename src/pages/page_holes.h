// A value kept in a scratch file goes into the page being made as a hole:
// one byte of the page's text stands for it, and its bytes are copied from
// the file to the page when the page is written. So a page holding a large
// index never holds it in memory. In any other text the value is read in.
#ifndef PRSLOOM_PAGES_PAGE_HOLES_H_
#define PRSLOOM_PAGES_PAGE_HOLES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "text/disk.h"
#include "text/scratch_file.h"
#include "vars/var_table.h"

namespace prsloom {

// The first `Length` bytes of `File` stand in the page at byte `At`.
struct PageHole {
  std::size_t At = 0;
  std::shared_ptr<const ScratchFile> File;
  std::uint64_t Length = 0;
};

// The holes of the page `Page`, in the order of their places.
struct PageHoles {
  const std::string* Page = nullptr;
  std::vector<PageHole> Holes;
};

// Appends the value of `entry`, which is kept in a scratch file, to `out`:
// as a hole when `out` is the page being made, else as its bytes.
void AppendSpilledValue(std::string& out, const VarEntry& entry);

// `out` has just gained a copy of its `length` bytes from `start`: the holes
// among them are holes of the copy too.
void CopyHoles(const std::string& out, std::size_t start, std::size_t length);

// The bytes of `out` from `start` to its end, or `length` of them, with
// each hole's bytes in its place.
std::string TextWithHoles(const std::string& out, std::size_t start,
                          std::size_t length = std::string::npos);

// Cuts `out` back to `size` bytes, with the holes that lay past it.
void CutText(std::string& out, std::size_t size);

// Writes the page `text` to `page`, or to standard output when `page` is
// null, with every hole's bytes in its place.
void WritePageText(OpenFile* page, const std::string& text, const PageHoles& holes);

}  // namespace prsloom

#endif  // PRSLOOM_PAGES_PAGE_HOLES_H_
