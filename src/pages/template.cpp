#include "pages/template.h"

#include "run/progress_log.h"
#include "text/disk.h"
#include "vars/expand_text.h"

namespace prsloom {

void ProcessTemplateInto(const std::string& templateName, std::string& out) {
  BeginOperation("Processing ", templateName);
  RequireInputFile(templateName);
  // Read and closed before the expansion: however deep templates nest, at
  // most one template file is open.
  const std::string contents = ReadWholeFile(templateName);
  ExpandTextInto(templateName, contents, out);
  EndOperation();
}

std::string ProcessTemplate(const std::string& templateName) {
  std::string out;
  ProcessTemplateInto(templateName, out);
  return out;
}

}  // namespace prsloom
