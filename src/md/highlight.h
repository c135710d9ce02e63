// What prsloom-md needs of code highlighting: a code block's text as HTML
// whose tokens are wrapped in <span class="hl-..."> elements, and the style
// sheet for those classes. The one unit that sees the highlighting library.
#ifndef PRSLOOM_MD_HIGHLIGHT_H_
#define PRSLOOM_MD_HIGHLIGHT_H_

#include <string>
#include <string_view>

namespace prsloom {

// Sets `html` to `code` escaped as the Markdown library escapes code (& < > ")
// with the tokens of `language` (a fence's first word, such as "js") in spans,
// and returns true. Returns false, leaving `html` as it may be, for a language
// the library does not know, when its language definitions are not installed,
// and for a block too large to highlight quickly. Safe to call from several
// threads at once.
bool HighlightCode(std::string_view language, std::string_view code, std::string& html);

// The CSS for the classes that HighlightCode writes.
std::string HighlightStyleSheet();

// The folder whose language definitions HighlightCode reads (the library's
// own, or the one that SOURCE_HIGHLIGHT_DATADIR names); empty in a build
// without the library.
std::string HighlightDefinitionsFolder();

// The highlighting library and its state, for --version: its name, or a note
// that the program was built without it or finds no language definitions.
std::string HighlighterVersion();

}  // namespace prsloom

#endif  // PRSLOOM_MD_HIGHLIGHT_H_
