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
  std::string contents = ReadWholeFile(file, size);
  if (out.empty() && contents.find('^') == std::string::npos &&
      contents.find('~') == std::string::npos) {
    out.swap(contents);  // nothing to expand: the text is the result as it stands
  } else {
    out.reserve(out.size() + contents.size());
    ExpandTextInto(templateName, contents, out);
  }
  EndOperation();
}

std::string ProcessTemplate(const std::string& templateName) {
  std::string out;
  ProcessTemplateInto(templateName, out);
  return out;
}

}  // namespace prsloom
