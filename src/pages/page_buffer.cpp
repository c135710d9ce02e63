#include "pages/page_buffer.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "text/console.h"
#include "text/fatal_stop.h"
#include "text/page_write.h"
#include "text/progress_log.h"
#include "text/run_state.h"

namespace prsloom {

namespace {

// The bytes of a file copied to the page at a time.
constexpr std::size_t CopyBlock = std::size_t{1} << 20;

// Sends `bytes`, the page's next, where the page goes: `early` while the page
// is still being made, else as its last piece.
void Deliver(PageBuffer& page, std::string_view bytes, bool early) {
  if (bytes.empty()) return;
  if (page.File != nullptr) {
    if (early) {
      WriteEarlyPiece(*page.File, bytes);
    } else {
      WritePiece(*page.File, bytes);
    }
  } else if (early) {
    // Kept whatever happens: what the file cannot take stays gathered.
    (void)page.Held->Append(bytes);
  } else {
    WriteOut(bytes);
  }
}

[[noreturn]] void StopUnreadable(PageBuffer& page) {
  const std::string report = UnreadableScratchReport();
  if (page.File != nullptr) EmptyPageAndStop(*page.File, report);
  throw FatalStop{report};
}

// Sends the first `length` bytes of `file`, a block at a time.
void DeliverFileBytes(PageBuffer& page, const ScratchFile& file, std::uint64_t length, bool early) {
  const std::size_t capacity = length < CopyBlock ? static_cast<std::size_t>(length) : CopyBlock;
  const std::unique_ptr<char[]> buffer(new char[capacity]);
  for (std::uint64_t done = 0; done < length;) {
    const std::size_t want =
        length - done < capacity ? static_cast<std::size_t>(length - done) : capacity;
    if (!file.ReadAt(done, buffer.get(), want)) StopUnreadable(page);
    Deliver(page, {buffer.get(), want}, early);
    done += want;
  }
}

// While explanations are on: the warnings about the filtered piece `bytes`,
// and where the next piece starts in the page's lines.
void NoteFilteredPiece(PageBuffer& page, std::string_view bytes) {
  NoteCompressedPage(*page.Name, bytes, page.LinesSent, page.LineBytesSent);
  const std::size_t lastLf = bytes.rfind('\n');
  if (lastLf == std::string_view::npos) {
    page.LineBytesSent += bytes.size();
  } else {
    page.LinesSent += static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    page.LineBytesSent = bytes.size() - lastLf - 1;
  }
}

// Sends the first `upTo` bytes of the page's text, filtered or with the
// holes among them in their places.
void DeliverText(PageBuffer& page, std::size_t upTo, bool early) {
  std::string& text = page.Text;
  if (page.Filtered) {
    PageFilter& filter = page.Filter;
    std::size_t end = upTo;
    if (upTo > filter.Done) {
      end = filter.Done + FilterPiece(filter.State, text.data() + filter.Done, upTo - filter.Done);
      filter.Done = upTo;
    }
    const std::string_view bytes(text.data(), end);
    if (State.Explain) NoteFilteredPiece(page, bytes);
    Deliver(page, bytes, early);
    return;
  }
  std::size_t at = 0;
  std::size_t sentHoles = 0;
  for (const PageHole& hole : page.Holes) {
    if (hole.At >= upTo) break;
    Deliver(page, std::string_view(text).substr(at, hole.At - at), early);
    DeliverFileBytes(page, *hole.File, hole.Length, early);
    at = hole.At + 1;
    ++sentHoles;
  }
  Deliver(page, std::string_view(text).substr(at, upTo - at), early);
  page.Holes.erase(page.Holes.begin(), page.Holes.begin() + static_cast<std::ptrdiff_t>(sentHoles));
}

}  // namespace

void StartPage(PageBuffer& page, const std::string& name, OpenFile* file, unsigned level,
               bool lowerTags) {
  page.Name = &name;
  page.File = file;
  page.Filtered = level != 0 || lowerTags;
  page.TakesHoles = !page.Filtered;
  page.Filter = PageFilter{PageFilterState{level, lowerTags}};
  page.SendAt = State.PagePiece;
}

void SendPiece(PageBuffer& page, std::size_t upTo) {
  if (upTo == 0) return;
  if (page.File == nullptr && page.Held == nullptr) {
    page.Held = ScratchFile::Make();
    if (page.Held == nullptr) {
      // No file to hold the pieces: the page is held whole, as it is made.
      page.SendAt = static_cast<std::size_t>(-1);
      return;
    }
  }
  DeliverText(page, upTo, true);
  page.Text.erase(0, upTo);
  for (PageHole& hole : page.Holes) hole.At -= upTo;
  if (page.Filtered) page.Filter.Done -= upTo;
  page.Sent += upTo;
}

void RestartPage(PageBuffer& page) {
  page.Text.clear();
  page.Holes.clear();
  page.Sent = 0;
  page.SendAt = State.PagePiece;
  page.LinesSent = 0;
  page.LineBytesSent = 0;
  page.Held.reset();
  RestartFilter(page.Filter, 0);
  if (page.File != nullptr) RestartPieces(*page.File);
}

void FinishPage(PageBuffer& page) {
  if (page.Held != nullptr) DeliverFileBytes(page, *page.Held, page.Held->Size(), false);
  DeliverText(page, page.Text.size(), false);
  if (page.File != nullptr) EndPieces(*page.File);
}

}  // namespace prsloom
