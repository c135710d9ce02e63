#include "pages/template.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "log/progress_log.h"
#include "log/run_state.h"
#include "pages/output_filters.h"
#include "pages/page_holes.h"
#include "text/disk.h"
#include "text/fatal_stop.h"
#include "text/kept_inputs.h"
#include "text/string_ops.h"
#include "vars/expand_text.h"

namespace prsloom {

namespace {

// Makes room in `out` for the expansion of a template of `size` bytes.
void ReserveForExpansion(std::string& out, std::size_t size) {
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
                          std::string& out) {
  MappedFile mapped;
  if (!mapped.Map(file, size)) return false;
  const std::string_view text = mapped.View();
  const std::size_t start = out.size();
  const unsigned long begunBefore = templatesBegun;
  const bool outermost = State.InnermostScan == nullptr;
  ReserveForExpansion(out, text.size());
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
  CutText(out, start);
  // What was filtered of the page came from the zeros; it is made again.
  if (State.Filter != nullptr && State.Filter->Page == &out) RestartFilter(*State.Filter, start);
  Rewind(file);
  return false;
}

}  // namespace

void ProcessTemplateInto(const std::string& templateName, std::string& out) {
  ++templatesBegun;
  BeginOperation("Processing ", templateName);
  // A template read before in this run and not written since: no call at all.
  if (const KeptBytes kept = FindKept(templateName)) {
    NoteInputFile(templateName);
    ReserveForExpansion(out, kept->size());
    ExpandTextInto(templateName, *kept, out);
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
  if (size >= MapMinimum && ExpandMappedTemplate(templateName, file, size, out)) {
    EndOperation();
    return;
  }
  // Read and closed before the expansion: however deep templates nest, at
  // most one template file is open beside the few mapped ones.
  const FileIdentity identity = file.Identity;
  const FileBytes contents = ReadWholeFileBytes(file, size);
  Keep(templateName, identity, contents.View());
  ReserveForExpansion(out, contents.Size);
  ExpandTextInto(templateName, contents.View(), out);
  EndOperation();
}

std::string ProcessTemplate(const std::string& templateName) {
  std::string out;
  ProcessTemplateInto(templateName, out);
  return out;
}

}  // namespace prsloom
