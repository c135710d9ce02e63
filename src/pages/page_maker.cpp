/*
 * Splits a page line into its two names and makes the page. Making it runs in a fixed order:
 * StartPage sets the filters and the destination, the template is expanded into the buffer, which
 * may send pieces on the way, and FinishPage writes what is left before the file is closed.
 */
#include "pages/page_maker.h"

#include "text/progress_log.h"
#include "text/run_state.h"
#include "pages/page_buffer.h"
#include "pages/template.h"
#include "text/console.h"
#include "text/disk.h"
#include "text/string_ops.h"
#include "vars/expand_text.h"

namespace prsloom {

void RunPageDirective(const std::string& scriptName, std::string_view line) {
  // Places count from 1: in "~a.tpl>b.htm" the ">" is at 7, so the template name is the 5
  // characters from 2.
  const long separator = Position(line, ">");
  const std::string outputName = ExpandText(scriptName, TakeText(line, separator + 1, MaxFieldLen));
  const std::string templateName = ExpandText(scriptName, TakeText(line, 2, separator - 2));
  MakePage(templateName, outputName);
}

void MakePage(const std::string& templateName, const std::string& outputName) {
  BeginOperation("Making ", outputName);
  const bool toStandardOutput = outputName.empty();
  OpenFile file;
  // Created before the template is read, so a stop in the template leaves it empty.
  if (!toStandardOutput) file = CreateForWriting(outputName);
  PageBuffer page;
  StartPage(page, outputName, toStandardOutput ? nullptr : &file, State.CompressLevel,
            State.LowerTags);
  ProcessTemplateInto(templateName, page.Text, &page);
  FinishPage(page);
  if (!toStandardOutput) Close(file);
  EndOperation();
}

}  // namespace prsloom
