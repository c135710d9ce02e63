// Makes one output page: expands its template, applies the output filters
// chosen on the command line and writes the page; also the "~" directive.
#ifndef PRSLOOM_PAGES_PAGE_MAKER_H_
#define PRSLOOM_PAGES_PAGE_MAKER_H_

#include <string>
#include <string_view>

namespace prsloom {

// Carries out the build-script line "~template>output" of `scriptName`: the
// output name is expanded first, then the template name.
void RunPageDirective(const std::string& scriptName, std::string_view line);

// Creates (or truncates) `outputName`, expands `templateName`, filters the text
// and writes it. An empty output name sends the page to standard output. A
// stop during the template leaves the page created and empty.
void MakePage(const std::string& templateName, const std::string& outputName);

}  // namespace prsloom

#endif  // PRSLOOM_PAGES_PAGE_MAKER_H_
