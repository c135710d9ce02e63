#include "pages/page_holes.h"

#include <algorithm>
#include <cerrno>

#include "log/run_state.h"
#include "text/console.h"
#include "text/fatal_stop.h"

namespace prsloom {

namespace {

// The holes of `out` when it is the page being made and has any.
PageHoles* HolesOf(const std::string& out) {
  PageHoles* holes = State.Holes;
  return holes != nullptr && holes->Page == &out && !holes->Holes.empty() ? holes : nullptr;
}

std::string UnreadableReport() { return OsReport("read", ScratchFile::ReportName, errno); }

// Appends the first `length` bytes of `file` to `out`.
void AppendFileBytes(std::string& out, const ScratchFile& file, std::uint64_t length) {
  if (!file.AppendStartTo(out, length)) throw FatalStop{UnreadableReport()};
}

// The first hole at or after byte `at`.
std::vector<PageHole>::const_iterator FirstHoleFrom(const PageHoles& holes, std::size_t at) {
  return std::lower_bound(holes.Holes.begin(), holes.Holes.end(), at,
                          [](const PageHole& hole, std::size_t place) { return hole.At < place; });
}

// Sends a page's bytes to its file, or to standard output.
struct PageSink {
  OpenFile* Page;
  void Write(std::string_view bytes) const {
    if (Page != nullptr) {
      WritePiece(*Page, bytes);
    } else {
      WriteOut(bytes);
    }
  }
  [[noreturn]] void Fail() const {
    const std::string report = UnreadableReport();
    if (Page != nullptr) EmptyPageAndStop(*Page, report);
    throw FatalStop{report};
  }
};

// Copies the first `length` bytes of `file` to `sink`, a block at a time.
void CopyFileBytes(const PageSink& sink, const ScratchFile& file, std::uint64_t length) {
  constexpr std::size_t Block = std::size_t{1} << 20;
  const std::size_t capacity = length < Block ? static_cast<std::size_t>(length) : Block;
  const std::unique_ptr<char[]> buffer(new char[capacity]);
  for (std::uint64_t done = 0; done < length;) {
    const std::size_t want =
        length - done < capacity ? static_cast<std::size_t>(length - done) : capacity;
    if (!file.ReadAt(done, buffer.get(), want)) sink.Fail();
    sink.Write({buffer.get(), want});
    done += want;
  }
}

}  // namespace

void AppendSpilledValue(std::string& out, const VarEntry& entry) {
  PageHoles* holes = State.Holes;
  if (holes == nullptr || holes->Page != &out) {
    AppendFileBytes(out, *entry.Spilled, entry.Spilled->Size());
    return;
  }
  holes->Holes.push_back(PageHole{out.size(), entry.Spilled, entry.Spilled->Size()});
  out.push_back('\0');
}

void CopyHoles(const std::string& out, std::size_t start, std::size_t length) {
  PageHoles* holes = HolesOf(out);
  if (holes == nullptr) return;
  const std::size_t shift = out.size() - length - start;
  std::vector<PageHole>& list = holes->Holes;
  const std::size_t end = list.size();
  for (auto i = static_cast<std::size_t>(FirstHoleFrom(*holes, start) - list.begin());
       i < end && list[i].At < start + length; ++i) {
    PageHole copy = list[i];
    copy.At += shift;
    list.push_back(std::move(copy));
  }
}

std::string TextWithHoles(const std::string& out, std::size_t start, std::size_t length) {
  const std::size_t end = length > out.size() - start ? out.size() : start + length;
  const PageHoles* holes = HolesOf(out);
  if (holes == nullptr) return out.substr(start, end - start);
  std::string text;
  std::size_t at = start;
  for (auto hole = FirstHoleFrom(*holes, start); hole != holes->Holes.end() && hole->At < end;
       ++hole) {
    text.append(out, at, hole->At - at);
    AppendFileBytes(text, *hole->File, hole->Length);
    at = hole->At + 1;
  }
  text.append(out, at, end - at);
  return text;
}

void CutText(std::string& out, std::size_t size) {
  out.resize(size);
  PageHoles* holes = HolesOf(out);
  if (holes == nullptr) return;
  holes->Holes.erase(FirstHoleFrom(*holes, size), holes->Holes.end());
}

void WritePageText(OpenFile* page, const std::string& text, const PageHoles& holes) {
  const PageSink sink{page};
  std::size_t at = 0;
  for (const PageHole& hole : holes.Holes) {
    sink.Write(std::string_view(text).substr(at, hole.At - at));
    CopyFileBytes(sink, *hole.File, hole.Length);
    at = hole.At + 1;
  }
  sink.Write(std::string_view(text).substr(at));
  if (page != nullptr) EndPieces(*page);
}

}  // namespace prsloom
