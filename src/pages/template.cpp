#include "pages/template.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "run/progress_log.h"
#include "run/run_state.h"
#include "text/disk.h"
#include "text/fatal_stop.h"
#include "text/string_ops.h"
#include "vars/expand_text.h"

namespace prsloom {

namespace {

// True when `text` holds a "^" or a "~". Both are looked for a window at a
// time, so that the second search finds the bytes still in the cache.
bool HoldsMarker(std::string_view text) {
  constexpr std::size_t Window = std::size_t{16} << 10;
  for (std::size_t at = 0; at < text.size(); at += Window) {
    const std::size_t left = text.size() - at;
    const std::size_t length = left < Window ? left : Window;
    if (std::memchr(text.data() + at, '^', length) != nullptr ||
        std::memchr(text.data() + at, '~', length) != nullptr) {
      return true;
    }
  }
  return false;
}

// A large template is read this many bytes at a time, each piece searched for
// markers at once, while it is still in the cache.
constexpr std::size_t ReadPiece = std::size_t{1} << 20;

// Reads the open `file`, known to hold `size` bytes, into a string that can
// become the page, closes it, and says whether the text holds a marker.
std::string ReadPageTemplate(OpenFile& file, std::uint64_t size, bool& holdsMarker) {
  if (size == 0) {  // a size not known: read on to the end
    std::string contents = ReadWholeFile(file, 0);
    holdsMarker = HoldsMarker(contents);
    return contents;
  }
  std::string contents;
  contents.reserve(static_cast<std::size_t>(size));
  AdviseHugePages(contents.data(), contents.capacity());  // before the bytes are touched
  contents.resize(static_cast<std::size_t>(size));
  holdsMarker = false;
  std::size_t used = 0;
  while (used < contents.size()) {
    const std::size_t left = contents.size() - used;
    const std::size_t got =
        ReadSome(file, contents.data() + used, left < ReadPiece ? left : ReadPiece);
    if (got == 0) break;  // the file was cut short meanwhile
    if (!holdsMarker) holdsMarker = HoldsMarker({contents.data() + used, got});
    used += got;
  }
  contents.resize(used);
  Close(file);
  return contents;
}

// The number of templates begun so far in the run.
unsigned long templatesBegun = 0;

// Expands the open `file`, known to hold `size` bytes, into `out` straight
// from a mapping, with no copy, and closes it. False when it made nothing:
// the file could not be mapped, or it was cut short under the mapping, and
// `out` is as it was and the file rewound, to be read instead. A cut found
// once the expansion has read other templates, which the log shows already,
// or within an expansion under way, stops the run: no second reading could
// take those back.
bool ExpandMappedTemplate(const std::string& templateName, OpenFile& file, std::uint64_t size,
                          std::string& out) {
  MappedFile mapped;
  if (!mapped.Map(file, size)) return false;
  const std::string_view text = mapped.View();
  const std::size_t start = out.size();
  const unsigned long begunBefore = templatesBegun;
  const bool outermost = State.InnermostScan == nullptr;
  if (start == 0) {
    // Room for the expansion to grow by half and some more without moving,
    // which costs nothing while the room is not used.
    out.reserve(text.size() + text.size() / 2 + 4096);
    AdviseHugePages(out.data(), out.capacity());
  } else if (out.capacity() - start < text.size()) {
    out.reserve(start + text.size());
  }
  try {
    ExpandTextInto(templateName, text, out);
  } catch (const MappedInputCut&) {
    if (!mapped.CutShort()) throw;  // an outer template's
  }
  if (!mapped.CutShort()) {
    Close(file);
    return true;
  }
  if (!outermost || templatesBegun != begunBefore)
    throw FatalStop{"prsloom: cannot read " + Printable(templateName) +
                    ": it was cut short while it was read"};
  State.InnermostScan = nullptr;
  out.resize(start);
  Rewind(file);
  return false;
}

}  // namespace

void ProcessTemplateInto(const std::string& templateName, std::string& out) {
  ++templatesBegun;
  BeginOperation("Processing ", templateName);
  // The existence test opens the file and gives its size, in two calls.
  OpenFile file;
  std::uint64_t size = 0;
  if (!OpenRegularFile(templateName, file, size))
    StopWithError(StopKind::FileNotFound, "File not found: " + templateName, templateName);
  NoteInputFile(templateName);
  // A large template is expanded where it lies; its file stays open meanwhile.
  if (size >= MapMinimum && ExpandMappedTemplate(templateName, file, size, out)) {
    EndOperation();
    return;
  }
  // Read and closed before the expansion: however deep templates nest, at
  // most one template file is open beside the few mapped ones.
  if (out.empty() && out.capacity() < size) {
    // Nothing in `out` to keep: the text is read into a string that can
    // become the result as it stands when there is nothing to expand.
    bool holdsMarker = false;
    std::string contents = ReadPageTemplate(file, size, holdsMarker);
    if (!holdsMarker) {
      out.swap(contents);
    } else {
      // Room for the expansion to grow by half and some more without
      // moving, which costs nothing while the room is not used; a large
      // page fills it with few page faults.
      out.reserve(contents.size() + contents.size() / 2 + 4096);
      AdviseHugePages(out.data(), out.capacity());
      ExpandTextInto(templateName, contents, out);
    }
  } else {
    const FileBytes contents = ReadWholeFileBytes(file, size);
    const std::string_view text = contents.View();
    if (out.capacity() - out.size() < text.size()) out.reserve(out.size() + text.size());
    ExpandTextInto(templateName, text, out);
  }
  EndOperation();
}

std::string ProcessTemplate(const std::string& templateName) {
  std::string out;
  ProcessTemplateInto(templateName, out);
  return out;
}

}  // namespace prsloom
