// The language definitions that come with prsloom-md, for the languages of a
// blog's code blocks that the highlighting library has no definition of:
// YAML, TOML, Markdown, shell sessions and Dockerfiles.
#ifndef PRSLOOM_MD_SHIPPED_LANGUAGES_H_
#define PRSLOOM_MD_SHIPPED_LANGUAGES_H_

#include <string>
#include <string_view>

namespace prsloom {

// The definition file of `language` (a fence's first word in lower case)
// among those shipped, such as "yaml.lang" for "yml"; empty for another.
std::string_view ShippedLanguageFile(std::string_view language);

// The folder of the shipped definitions: PRSLOOM_MD_LANGUAGES when set, else
// "highlight_languages" beside the program (a build folder) or
// "../share/prsloom/highlight_languages" from it (an installation); empty
// when none is there.
std::string ShippedLanguagesFolder();

}  // namespace prsloom

#endif  // PRSLOOM_MD_SHIPPED_LANGUAGES_H_
