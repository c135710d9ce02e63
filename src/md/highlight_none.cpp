// HighlightCode for a build without the highlighting library: every code
// block stays as the Markdown library writes it.
#include "md/highlight.h"

namespace prsloom {

bool HighlightCode(std::string_view, std::string_view, std::string&) { return false; }

std::string HighlightDefinitionsFolder() { return {}; }

std::string HighlighterVersion() { return "built without code highlighting: code stays plain"; }

}  // namespace prsloom
