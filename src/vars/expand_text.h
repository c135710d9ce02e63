// Expansion of variable references (^name^) and file references (~name~) in
// any text. Deep chains of values are expanded on an explicit stack, so no
// input can exhaust the native stack.
#ifndef PRSLOOM_VARS_EXPAND_TEXT_H_
#define PRSLOOM_VARS_EXPAND_TEXT_H_

#include <string>
#include <string_view>

#include "text/run_state.h"

namespace prsloom {

struct PageBuffer;

// Returns `text` with every reference replaced: a variable reference by the
// expanded value of its variable, a file reference by the expanded template
// that its variable names. `contextFile` names the text in error lines.
// Stops the run on an undeclared variable, an unterminated "^", a value that
// refers to itself, and every error of an included template.
std::string ExpandText(const std::string& contextFile, std::string_view text);

// As ExpandText, appending the result to `out`.
void ExpandTextInto(const std::string& contextFile, std::string_view text, std::string& out);

// As ExpandTextInto, with the scan starting at byte `from` of `text`, which
// must be 0 or just after a reference: the caller has the expansion of what
// comes before. An error stands at its place in the whole of `text`.
// `page` is the page whose text `out` is, or null when `out` is no page.
void ExpandTextFrom(const std::string& contextFile, std::string_view text, std::size_t from,
                    std::string& out, PageBuffer* page);

}  // namespace prsloom

#endif  // PRSLOOM_VARS_EXPAND_TEXT_H_
