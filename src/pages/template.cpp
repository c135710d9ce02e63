#include "pages/template.h"

#include <cstdint>

#include "run/progress_log.h"
#include "text/disk.h"
#include "vars/expand_text.h"

namespace prsloom {

void ProcessTemplateInto(const std::string& templateName, std::string& out) {
  BeginOperation("Processing ", templateName);
  // The existence test opens the file and gives its size, in two calls.
  OpenFile file;
  std::uint64_t size = 0;
  if (!OpenRegularFile(templateName, file, size))
    StopWithError(StopKind::FileNotFound, "File not found: " + templateName, templateName);
  NoteInputFile(templateName);
  // Read and closed before the expansion: however deep templates nest, at
  // most one template file is open.
  if (out.empty() && out.capacity() < size) {
    // Nothing in `out` to keep: the text is read into a string that can
    // become the result as it stands when there is nothing to expand.
    std::string contents = ReadWholeFile(file, size);
    if (contents.find('^') == std::string::npos && contents.find('~') == std::string::npos) {
      out.swap(contents);
    } else {
      // Room for the expansion to grow by half and some more without
      // moving, which costs nothing while the room is not used.
      out.reserve(contents.size() + contents.size() / 2 + 4096);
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
