// Templates: files read whole as bytes and expanded with their own name as
// the context; file references insert them into other texts.
#ifndef PRSLOOM_PAGES_TEMPLATE_H_
#define PRSLOOM_PAGES_TEMPLATE_H_

#include <cstddef>
#include <string>

namespace prsloom {

struct PageBuffer;

// The scan for the closing "~" of a file reference gives up after this many
// characters, so a file reference's name has at most 99.
constexpr std::size_t FileRefScanLimit = 100;

// Reads `templateName` whole and returns its expanded contents, logging
// "Processing NAME ...". Stops with "File not found: " when it is missing.
std::string ProcessTemplate(const std::string& templateName);

// As ProcessTemplate, appending the result to `out`; `page` is the page
// whose text `out` is, or null when `out` is no page.
void ProcessTemplateInto(const std::string& templateName, std::string& out, PageBuffer* page);

}  // namespace prsloom

#endif  // PRSLOOM_PAGES_TEMPLATE_H_
