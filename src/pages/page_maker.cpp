#include "pages/page_maker.h"

#include "log/progress_log.h"
#include "log/run_state.h"
#include "pages/output_filters.h"
#include "pages/page_holes.h"
#include "pages/template.h"
#include "text/console.h"
#include "text/disk.h"
#include "text/string_ops.h"
#include "vars/expand_text.h"

namespace prsloom {

void RunPageDirective(const std::string& scriptName, std::string_view line) {
  const long separator = Position(line, ">");
  const std::string outputName = ExpandText(scriptName, TakeText(line, separator + 1, MaxFieldLen));
  const std::string templateName = ExpandText(scriptName, TakeText(line, 2, separator - 2));
  MakePage(templateName, outputName);
}

void MakePage(const std::string& templateName, const std::string& outputName) {
  BeginOperation("Making ", outputName);
  const bool toStandardOutput = outputName.empty();
  OpenFile page;
  // Created before the template is read, so a stop in the template leaves it empty.
  if (!toStandardOutput) page = CreateForWriting(outputName);
  std::string text;
  PageHoles holes{&text, {}};
  if (State.CompressLevel == 0 && !State.LowerTags) {
    // A large value goes into the page as a hole, and from its scratch file
    // to the page's file when the page is written. (A filtered page reads
    // it in: its bytes pass the filters.)
    struct HandOver {
      explicit HandOver(PageHoles& given) { State.Holes = &given; }
      ~HandOver() { State.Holes = nullptr; }
    } handOver(holes);
    ProcessTemplateInto(templateName, text);
  } else {
    PageFilter filter{&text, PageFilterState{State.CompressLevel, State.LowerTags}};
    struct HandOver {
      explicit HandOver(PageFilter& given) { State.Filter = &given; }
      ~HandOver() { State.Filter = nullptr; }
    } handOver(filter);
    ProcessTemplateInto(templateName, text);
    FilterWhatIsMade(filter, text);
    NoteCompressedPage(outputName, text);
  }
  WritePageText(toStandardOutput ? nullptr : &page, text, holes);
  if (!toStandardOutput) Close(page);
  EndOperation();
}

}  // namespace prsloom
