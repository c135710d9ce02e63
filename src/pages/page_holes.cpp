/*
 * Keeps the placeholder bytes of a page's text and the list of its holes in step. An append puts
 * one zero byte at the end and records its place; copying, reading back and cutting then find the
 * holes of a range by binary search. That search needs the list sorted by place, which holds
 * because holes are added only at or beyond the last one. The list alone tells a hole from an
 * ordinary zero byte.
 */
#include "pages/page_holes.h"

#include <algorithm>
#include <cerrno>

#include "pages/page_buffer.h"
#include "text/disk.h"
#include "text/fatal_stop.h"

namespace prsloom {

namespace {

// The page, when it takes holes and has any.
const PageBuffer* WithHoles(const PageBuffer* page) {
  return page != nullptr && !page->Holes.empty() ? page : nullptr;
}

// Appends the first `length` bytes of `file` to `out`.
void AppendFileBytes(std::string& out, const ScratchFile& file, std::uint64_t length) {
  if (!file.AppendStartTo(out, length)) throw FatalStop{UnreadableScratchReport()};
}

// The first hole at or after byte `at`.
std::vector<PageHole>::const_iterator FirstHoleFrom(const std::vector<PageHole>& holes,
                                                    std::size_t at) {
  return std::lower_bound(holes.begin(), holes.end(), at,
                          [](const PageHole& hole, std::size_t place) { return hole.At < place; });
}

}  // namespace

// Reads errno, so it has to run directly after the failed read, before another call can change it.
std::string UnreadableScratchReport() { return OsReport("read", ScratchFile::ReportName, errno); }

void AppendSpilledValue(std::string& out, PageBuffer* page, const VarEntry& entry) {
  if (page == nullptr || !page->TakesHoles) {
    AppendFileBytes(out, *entry.Spilled, entry.Spilled->Size());
    return;
  }
  page->Holes.push_back(PageHole{out.size(), entry.Spilled, entry.Spilled->Size()});
  out.push_back('\0');
}

void CopyHoles(PageBuffer* page, std::size_t start, std::size_t length) {
  if (WithHoles(page) == nullptr) return;
  // With 50 bytes of text after a copy of 10 from 20, the shift is 50 - 10 - 20 = 20: a hole at 23
  // gets its twin at 43.
  const std::size_t shift = page->Text.size() - length - start;
  std::vector<PageHole>& list = page->Holes;
  // Fixed before the loop and walked by index, since push_back lengthens the list and may move it.
  const std::size_t end = list.size();
  for (auto i = static_cast<std::size_t>(FirstHoleFrom(list, start) - list.begin());
       i < end && list[i].At < start + length; ++i) {
    PageHole copy = list[i];
    copy.At += shift;
    list.push_back(std::move(copy));
  }
}

std::string TextWithHoles(const std::string& out, const PageBuffer* page, std::size_t start,
                          std::size_t length) {
  // Comparing with what is left keeps start + length from overflowing when `length` is npos;
  // `start` must not lie past the end.
  const std::size_t end = length > out.size() - start ? out.size() : start + length;
  const PageBuffer* holes = WithHoles(page);
  if (holes == nullptr) return out.substr(start, end - start);
  std::string text;
  std::size_t at = start;
  for (auto hole = FirstHoleFrom(holes->Holes, start); hole != holes->Holes.end() && hole->At < end;
       ++hole) {
    text.append(out, at, hole->At - at);
    AppendFileBytes(text, *hole->File, hole->Length);
    // Steps over the placeholder byte, which the file's bytes have replaced.
    at = hole->At + 1;
  }
  text.append(out, at, end - at);
  return text;
}

void CutText(std::string& out, PageBuffer* page, std::size_t size) {
  out.resize(size);
  if (WithHoles(page) == nullptr) return;
  // A hole at `size` itself goes too, since its byte was cut; one at size - 1 stays.
  page->Holes.erase(FirstHoleFrom(page->Holes, size), page->Holes.end());
}

}  // namespace prsloom
