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
  if (!OpenRegularFile(templateName, file, size)) StopWithError("File not found: " + templateName);
  // Read and closed before the expansion: however deep templates nest, at
  // most one template file is open.
  const FileBytes contents = ReadWholeFile(file, size);
  const std::string_view text = contents.View();
  if (out.empty()) {
    // The page's own text: room for the expansion to grow by half and some
    // more without moving, which costs nothing while the room is not used.
    out.reserve(text.size() + text.size() / 2 + 4096);
  } else if (out.capacity() - out.size() < text.size()) {
    out.reserve(out.size() + text.size());
  }
  ExpandTextInto(templateName, text, out);
  EndOperation();
}

std::string ProcessTemplate(const std::string& templateName) {
  std::string out;
  ProcessTemplateInto(templateName, out);
  return out;
}

}  // namespace prsloom
