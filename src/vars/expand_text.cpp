#include "vars/expand_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pages/output_filters.h"
#include "pages/page_buffer.h"
#include "pages/page_holes.h"
#include "pages/template.h"
#include "text/fatal_stop.h"
#include "text/mapped_file.h"
#include "text/progress_log.h"
#include "text/run_state.h"
#include "text/scan_stack.h"
#include "vars/var_table.h"

namespace prsloom {

namespace {

// The stacks of finished scans, kept for the scans to come, so that a scan
// allocates nothing for its stack once the run has warmed up. There are never
// more of them than scans were under way at once.
std::vector<std::vector<ScanFrame>> spareStacks;

std::vector<ScanFrame> TakeSpareStack() {
  if (spareStacks.empty()) return {};
  std::vector<ScanFrame> stack = std::move(spareStacks.back());
  spareStacks.pop_back();
  return stack;
}

// The searches for the two markers look at most this many bytes at a time,
// so that the second one finds the bytes still in the cache: one pass over a
// large text's memory, not one per marker.
constexpr std::size_t MarkerWindow = std::size_t{16} << 10;

// Index of the first `marker` in the window at `from`, else the window's end
// (the text's size at the last window). The byte at the result is the next
// `marker` when it is one: none stands between `from` and it.
std::size_t FindMarker(std::string_view text, char marker, std::size_t from) {
  if (from >= text.size()) return text.size();
  const std::size_t left = text.size() - from;
  const std::size_t window = left < MarkerWindow ? left : MarkerWindow;
  const void* hit = std::memchr(text.data() + from, marker, window);
  return hit == nullptr ? from + window
                        : static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
}

// Makes room in `out` for `length` more bytes: a large text grows by
// doubling into memory advised for huge pages. Apart, so that the appends
// that need no room stay small enough to be inlined.
void MakeRoom(std::string& out, std::size_t length) {
  const std::size_t wanted = out.size() + length;
  out.reserve(wanted > 2 * out.capacity() ? wanted : 2 * out.capacity());
  AdviseHugePages(out.data(), out.capacity());
}

// Appends `length` bytes at `bytes`, which do not lie in `out`.
inline void AppendBytes(std::string& out, const char* bytes, std::size_t length) {
  if (out.capacity() - out.size() < length) MakeRoom(out, length);
  out.append(bytes, length);
}

ScanFrame StartFrame(std::string_view text, std::size_t var, std::uint64_t savedMark, bool fileName,
                     std::size_t outStart, bool inFileName, std::size_t next = 0) {
  return ScanFrame{text,
                   next,
                   var,
                   savedMark,
                   fileName,
                   outStart,
                   inFileName,
                   false,
                   FindMarker(text, '^', next),
                   FindMarker(text, '~', next)};
}

// The bytes of the output before the scan's output, when that is a page's
// text: they are sent and gone.
inline std::size_t SentOf(const Scan& scan) { return scan.Page == nullptr ? 0 : scan.Page->Sent; }

// The place in the output where the next byte goes.
inline std::size_t OutAt(const Scan& scan) { return SentOf(scan) + scan.Out.size(); }

// Appends a copy of `length` bytes of the output from the place `start`,
// which lie before its end and are not sent.
void AppendOwnBytes(Scan& scan, std::size_t start, std::size_t length) {
  std::string& out = scan.Out;
  const std::size_t from = start - SentOf(scan);
  if (out.capacity() - out.size() < length) MakeRoom(out, length);
  out.append(out.data() + from, length);
  CopyHoles(scan.Page, from, length);
}

// Sends what the page has made that no expansion under way will take back:
// everything but the expansions of file names, which are cut out of the
// page once they are complete. Remembered expansions of the bytes sent are
// made again where they are met.
void SendWhatIsDone(Scan& scan) {
  PageBuffer& page = *scan.Page;
  std::size_t keepFrom = OutAt(scan);
  for (const Scan* s = &scan; s != nullptr && s->Page == &page; s = s->Outer) {
    for (const ScanFrame& frame : s->Stack) {
      if (frame.FileName && frame.OutStart < keepFrom) keepFrom = frame.OutStart;
    }
  }
  SendPiece(page, keepFrom - page.Sent);
  page.SendAt = page.Text.size() + State.PagePiece;
}

// Appends the bytes of `file`, a value kept in a scratch file, to the text
// of a page that takes no holes, a piece at a time, sending what is done
// between the pieces, so that the value is never in memory whole.
void AppendSpilledInPieces(Scan& scan, const ScratchFile& file) {
  const std::uint64_t size = file.Size();
  for (std::uint64_t done = 0; done < size;) {
    const std::uint64_t left = size - done;
    const std::size_t want =
        left < State.PagePiece ? static_cast<std::size_t>(left) : State.PagePiece;
    const std::size_t start = scan.Out.size();
    scan.Out.resize(start + want);
    if (!file.ReadAt(done, scan.Out.data() + start, want))
      throw FatalStop{UnreadableScratchReport()};
    done += want;
    if (scan.Out.size() >= scan.Page->SendAt) SendWhatIsDone(scan);
  }
}

// Appends the value of `entry`, which is plain.
void AppendPlainValue(Scan& scan, const VarEntry& entry) {
  if (entry.Spilled != nullptr && scan.Page != nullptr && !scan.Page->TakesHoles) {
    AppendSpilledInPieces(scan, *entry.Spilled);
  } else if (entry.Spilled != nullptr) {
    AppendSpilledValue(scan.Out, scan.Page, entry);
  } else {
    AppendBytes(scan.Out, entry.Value.data(), entry.Value.size());
  }
}

// Starts the expansion of the variable named `name` as written in a reference.
void EnterVar(Scan& scan, std::string_view name, bool fileName) {
  const std::size_t number = FindVar(name);
  if (number == 0) {
    std::string line = scan.ContextFile + ": Undeclared var (";
    line.append(name);
    line += ')';
    StopWithError(StopKind::UndeclaredVar, line, name);
  }
  VarEntry& entry = State.VarTable[number - 1];
  // A remembered expansion of which some bytes are sent is made again.
  const bool remembered = entry.ExpandedIn == scan.Id && entry.ExpandedAt >= SentOf(scan);
  if (entry.Plain || remembered) {
    // Nothing in the value to expand, and nothing that could lead back to it;
    // or the value was expanded before in this scan and read no template then,
    // so, since the table cannot change meanwhile, it expands as it did.
    if (fileName) {
      std::string held;
      const std::string templateName =
          entry.Plain ? std::string(ValueBytes(entry, held))
                      : TextWithHoles(scan.Out, scan.Page, entry.ExpandedAt - SentOf(scan),
                                      entry.ExpandedLength);
      scan.Stack.back().ReadTemplates = true;
      ProcessTemplateInto(templateName, scan.Out, scan.Page);
    } else if (entry.Plain) {
      AppendPlainValue(scan, entry);
    } else {
      AppendOwnBytes(scan, entry.ExpandedAt, entry.ExpandedLength);
    }
    return;
  }
  // The table cannot change during an expansion, so re-entering a value that
  // is still being expanded could never end.
  if (entry.ExpandingIn == scan.Id) {
    std::string line = scan.ContextFile + ": Recursive var (";
    line.append(name);
    line += ')';
    StopWithError(StopKind::RecursiveVar, line, name);
  }
  const ScanFrame& referring = scan.Stack.back();
  const bool inFileName = referring.FileName || referring.InFileName;
  scan.Stack.push_back(
      StartFrame(entry.Value, number - 1, entry.ExpandingIn, fileName, OutAt(scan), inFileName));
  entry.ExpandingIn = scan.Id;
}

void FinishFrame(Scan& scan) {
  const ScanFrame done = scan.Stack.back();
  scan.Stack.pop_back();
  if (done.Var != NoVar) {
    VarEntry& entry = State.VarTable[done.Var];
    entry.ExpandingIn = done.SavedMark;
    // Remembered only where the bytes stay in the output and no template was read.
    if (!done.FileName && !done.InFileName && !done.ReadTemplates) {
      entry.ExpandedIn = scan.Id;
      entry.ExpandedAt = done.OutStart;
      entry.ExpandedLength = OutAt(scan) - done.OutStart;
    }
  }
  if (scan.Stack.empty()) return;
  if (done.ReadTemplates) scan.Stack.back().ReadTemplates = true;
  if (done.FileName) {
    // A file name's bytes are never sent (SendWhatIsDone), so they are all here.
    const std::size_t start = done.OutStart - SentOf(scan);
    std::string fileName = TextWithHoles(scan.Out, scan.Page, start);
    CutText(scan.Out, scan.Page, start);
    scan.Stack.back().ReadTemplates = true;
    ProcessTemplateInto(fileName, scan.Out, scan.Page);
  }
}

// Handles the "^" at `at` of the top frame's text.
void ScanVarRef(Scan& scan, std::size_t at) {
  ScanFrame& frame = scan.Stack.back();
  const std::size_t close = frame.Text.find('^', at + 1);
  if (close == std::string_view::npos)
    StopWithError(StopKind::UnterminatedRef, scan.ContextFile + ": Unterminated var reference", {});
  frame.Next = close + 1;
  EnterVar(scan, frame.Text.substr(at + 1, close - at - 1), false);
}

// Handles the "~" at `at` of the top frame's text: a file reference when a
// second "~" follows within FileRefScanLimit characters, else a literal "~".
void ScanFileRef(Scan& scan, std::size_t at) {
  ScanFrame& frame = scan.Stack.back();
  const std::size_t first = at + 1;
  const std::size_t left = frame.Text.size() - first;
  const std::size_t window = left < FileRefScanLimit ? left : FileRefScanLimit;
  const void* hit = window == 0 ? nullptr : std::memchr(frame.Text.data() + first, '~', window);
  if (hit == nullptr) {
    scan.Out += '~';
    frame.Next = first;  // what the scan looked at is scanned again as text
    return;
  }
  const auto close = static_cast<std::size_t>(static_cast<const char*>(hit) - frame.Text.data());
  frame.Next = close + 1;
  EnterVar(scan, frame.Text.substr(first, close - first), true);
}

// A name, spelt as written, finds the same entry for as long as no entry is
// added and the table is not emptied (VarNumbering): the numbers found for
// short names are kept by their bytes, page after page, and a name met again
// is not looked up. An entry of another numbering counts as empty.
struct FoundName {
  std::uint64_t Numbering = 0;
  std::uint64_t Name = 0;
  std::size_t Length = 0;
  std::size_t Number = 0;
};
FoundName foundNames[32];

// Expands the "^name^" references from the one at frame.Next on, and the
// text between them, for as long as each names a variable whose value is
// plain: most references of a large template, taken here without the
// general handling. Returns false, frame.Next still on its "^", at the first
// reference that needs that handling (an error among them); returns true,
// frame.Next on it, at any other marker or window end, or the text's end.
bool ExpandPlainRefs(Scan& scan, ScanFrame& frame) {
  const char* const bytes = frame.Text.data();
  const std::size_t size = frame.Text.size();
  const std::uint64_t numbering = VarNumbering();  // the table cannot change meanwhile
  std::size_t at = frame.Next;                     // a "^" before frame.Tilde
  for (;;) {
    const void* hit = std::memchr(bytes + at + 1, '^', size - at - 1);
    if (hit == nullptr) return false;
    const auto close = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes);
    const std::size_t length = close - at - 1;
    std::size_t number;
    if (length < 8) {
      std::uint64_t name = 0;
      std::memcpy(&name, bytes + at + 1, length);
      FoundName& place = foundNames[((name ^ length) * 0x9e3779b97f4a7c15ull) >> 59];
      if (place.Numbering != numbering || place.Name != name || place.Length != length)
        place = FoundName{numbering, name, length, FindVar({bytes + at + 1, length})};
      number = place.Number;
    } else {
      number = FindVar({bytes + at + 1, length});
    }
    if (number == 0) return false;
    const VarEntry& entry = State.VarTable[number - 1];
    if (!entry.Plain || entry.Spilled != nullptr) return false;
    AppendBytes(scan.Out, entry.Value.data(), entry.Value.size());
    const std::size_t next = close + 1;
    frame.Next = next;
    frame.Caret = FindMarker(frame.Text, '^', next);
    if (frame.Tilde < next) return true;  // a "~" in the name: searched for again
    const std::size_t end = frame.Caret < frame.Tilde ? frame.Caret : frame.Tilde;
    AppendBytes(scan.Out, bytes + next, end - next);
    frame.Next = end;
    if (end == size || end != frame.Caret || bytes[end] != '^') return true;
    at = end;
  }
}

}  // namespace

void ExpandTextInto(const std::string& contextFile, std::string_view text, std::string& out) {
  ExpandTextFrom(contextFile, text, 0, out, nullptr);
}

void ExpandTextFrom(const std::string& contextFile, std::string_view text, std::size_t from,
                    std::string& out, PageBuffer* page) {
  Scan scan{
      contextFile,    out, page, ++State.ExpansionCount, TakeSpareStack(), State.InnermostScan,
      State.NestDepth};
  // The page's own template: what it makes before its first marker is filtered at once.
  PageFilter* filter =
      scan.Outer == nullptr && page != nullptr && page->Filtered && page->Filter.Streaming
          ? &page->Filter
          : nullptr;
  State.InnermostScan = &scan;
  scan.Stack.push_back(StartFrame(text, NoVar, 0, false, OutAt(scan), false, from));
  while (!scan.Stack.empty()) {
    if (page != nullptr && out.size() >= page->SendAt) SendWhatIsDone(scan);
    ScanFrame& frame = scan.Stack.back();
    const char* bytes = frame.Text.data();
    const std::size_t size = frame.Text.size();
    // The plain run up to the next marker, or to the end of a window that
    // holds none, goes out in one piece.
    if (frame.Caret < frame.Next) frame.Caret = FindMarker(frame.Text, '^', frame.Next);
    if (frame.Tilde < frame.Next) frame.Tilde = FindMarker(frame.Text, '~', frame.Next);
    const std::size_t end = frame.Caret < frame.Tilde ? frame.Caret : frame.Tilde;
    if (filter == nullptr) {
      AppendBytes(out, bytes + frame.Next, end - frame.Next);
    } else {
      AppendFiltered(*filter, out, bytes + frame.Next, end - frame.Next);
      // From the first marker on, the page is filtered once it is whole.
      if (end != size && (bytes[end] == '^' || bytes[end] == '~')) {
        filter->Streaming = false;
        filter = nullptr;
      }
    }
    frame.Next = end;
    if (end == size) {
      FinishFrame(scan);
    } else if (bytes[end] == '^') {
      if (!ExpandPlainRefs(scan, frame)) ScanVarRef(scan, frame.Next);
    } else if (bytes[end] == '~') {
      ScanFileRef(scan, end);
    } else {
      // A window ended without the marker: its search goes on from here.
      if (frame.Caret == end) frame.Caret = FindMarker(frame.Text, '^', end);
      if (frame.Tilde == end) frame.Tilde = FindMarker(frame.Text, '~', end);
    }
  }
  State.InnermostScan = scan.Outer;
  spareStacks.push_back(std::move(scan.Stack));
}

std::string ExpandText(const std::string& contextFile, std::string_view text) {
  std::string out;
  ExpandTextInto(contextFile, text, out);
  return out;
}

}  // namespace prsloom
