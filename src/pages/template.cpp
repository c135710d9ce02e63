#include "pages/template.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "pages/output_filters.h"
#include "pages/page_buffer.h"
#include "pages/page_holes.h"
#include "text/disk.h"
#include "text/fatal_stop.h"
#include "text/kept_inputs.h"
#include "text/mapped_file.h"
#include "text/progress_log.h"
#include "text/run_state.h"
#include "text/string_ops.h"
#include "vars/expand_text.h"

namespace prsloom {

namespace {

// Makes room in `out` for the expansion of a template of `size` bytes. A
// page's text holds a piece at a time, so it needs room for little more.
void ReserveForExpansion(std::string& out, const PageBuffer* page, std::size_t size) {
  if (page != nullptr) {
    const std::size_t piece = State.PagePiece + State.PagePiece / 2;
    if (size > piece) size = piece;
    if (out.capacity() - out.size() < size) out.reserve(out.size() + size);
    return;
  }
  if (out.empty()) {
    // Room for the page to grow by half and some more without moving, which
    // costs nothing while the room is not used; a large page fills it with
    // few page faults.
    if (out.capacity() < size + size / 2 + 4096) out.reserve(size + size / 2 + 4096);
    AdviseHugePages(out.data(), out.capacity());
  } else if (out.capacity() - out.size() < size) {
    out.reserve(out.size() + size);
  }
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
                          std::string& out, PageBuffer* page) {
  MappedFile mapped;
  if (!mapped.Map(file, size)) return false;
  const std::string_view text = mapped.View();
  const std::size_t start = out.size();
  const unsigned long begunBefore = templatesBegun;
  const bool outermost = State.InnermostScan == nullptr;
  ReserveForExpansion(out, page, text.size());
  try {
    ExpandTextFrom(templateName, text, 0, out, page);
  } catch (const MappedInputCut&) {
    if (!mapped.CutShort()) throw;  // an outer template's
  }
  if (!mapped.CutShort()) {
    Close(file);
    return true;
  }
  if (!outermost || templatesBegun != begunBefore)
    throw FatalStop{State.ProgramName + ": cannot read " + Printable(templateName) +
                    ": it was cut short while it was read"};
  State.InnermostScan = nullptr;
  if (page != nullptr) {
    // The page's own template: the whole page, pieces sent and filters, is made again.
    RestartPage(*page);
  } else {
    CutText(out, page, start);
  }
  Rewind(file);
  return false;
}

}  // namespace

void ProcessTemplateInto(const std::string& templateName, std::string& out, PageBuffer* page) {
  ++templatesBegun;
  BeginOperation("Processing ", templateName);
  // A template read before in this run and not written since: no call at all.
  if (const KeptBytes kept = FindKept(templateName)) {
    NoteInputFile(templateName);
    ReserveForExpansion(out, page, kept->size());
    ExpandTextFrom(templateName, *kept, 0, out, page);
    EndOperation();
    return;
  }
  // The existence test opens the file and gives its size, in two calls.
  OpenFile file;
  std::uint64_t size = 0;
  if (!OpenRegularFile(templateName, file, size))
    StopWithError(StopKind::FileNotFound, "File not found: " + templateName, templateName);
  NoteInputFile(templateName);
  // A large template is expanded where it lies; its file stays open meanwhile.
  if (size >= MapMinimum && ExpandMappedTemplate(templateName, file, size, out, page)) {
    EndOperation();
    return;
  }
  // Read and closed before the expansion: however deep templates nest, at
  // most one template file is open beside the few mapped ones.
  const FileIdentity identity = file.Identity;
  const FileBytes contents = ReadWholeFileBytes(file, size);
  Keep(templateName, identity, contents.View());
  ReserveForExpansion(out, page, contents.Size);
  ExpandTextFrom(templateName, contents.View(), 0, out, page);
  EndOperation();
}

std::string ProcessTemplate(const std::string& templateName) {
  std::string out;
  ProcessTemplateInto(templateName, out, nullptr);
  return out;
}

}  // namespace prsloom
