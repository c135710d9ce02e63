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

#include "text/scratch_file.h"
#include "vars/var_table.h"

namespace prsloom {

struct PageBuffer;

// The first `Length` bytes of `File` stand in the page's text at byte `At`.
struct PageHole {
  std::size_t At = 0;
  std::shared_ptr<const ScratchFile> File;
  std::uint64_t Length = 0;
};

// In the routines below, `page` is the page whose text `out` is, or null
// when `out` is no page; a page takes holes only while it is not filtered.

// Appends the value of `entry`, which is kept in a scratch file, to `out`:
// as a hole when `page` takes holes, else as its bytes.
void AppendSpilledValue(std::string& out, PageBuffer* page, const VarEntry& entry);

// The page's text has just gained a copy of its `length` bytes from
// `start`: the holes among them are holes of the copy too.
void CopyHoles(PageBuffer* page, std::size_t start, std::size_t length);

// The bytes of `out` from `start` to its end, or `length` of them, with
// each hole's bytes in its place.
std::string TextWithHoles(const std::string& out, const PageBuffer* page, std::size_t start,
                          std::size_t length = std::string::npos);

// Cuts `out` back to `size` bytes, with the holes that lay past it.
void CutText(std::string& out, PageBuffer* page, std::size_t size);

// The report of a scratch file that cannot be read back.
std::string UnreadableScratchReport();

}  // namespace prsloom

#endif  // PRSLOOM_PAGES_PAGE_HOLES_H_
