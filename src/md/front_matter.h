// The front matter of a post, split from the Markdown body that follows it:
// YAML between "---" lines, TOML between "+++" lines, or a JSON object from
// the first byte, read by the document readers and flattened into fields.
#ifndef PRSLOOM_MD_FRONT_MATTER_H_
#define PRSLOOM_MD_FRONT_MATTER_H_

#include <string>
#include <string_view>
#include <vector>

namespace prsloom {

struct FrontField {
  std::string Key;                 // a usable variable name, in ASCII lower case; a nested
                                   // key as PARENT_CHILD
  std::string Value;               // as the document means it; a list: its items and ", "
  std::vector<std::string> Items;  // the items of a list of values
  bool IsList = false;             // a list of values
  unsigned long Line = 0;          // its line in the file, for reports
};

struct SplitPost {
  std::vector<FrontField> Fields;
  std::string_view Body;              // the Markdown after the front matter, or the whole text
  std::vector<std::string> Warnings;  // "FILE:LINE: warning: ..." for keys left out
};

// True for a name that a template can refer to and that prsloom-md can write
// as "name=value": an ASCII letter or "_", then letters, digits, "_" or "-".
bool IsUsableKey(std::string_view key);

// True when `key` names a value that prsloom-md writes itself (body, slug, ...),
// compared as variable names are, without regard to ASCII case.
bool IsReservedKey(std::string_view key);

// Splits `text`, the contents of `fileName`. Keys are taken without regard to
// ASCII case. Stops with "FILE:LINE:COLUMN: invalid FORM front matter: ..."
// and the line the reader stopped at for front matter that does not read,
// with "FILE:LINE: ..." for a key given twice and for front matter without
// its closing line. A key that cannot be a variable name ("og:image") or that
// names a value prsloom-md writes itself (a Hugo post's "toc: true") is left
// out with a warning, so that the post builds as in the tool that wrote it.
SplitPost SplitFrontMatter(const std::string& fileName, std::string_view text);

// The items of `field`: those of a list, or its value split at its commas;
// blanks around each item and one pair of quotes go, and empty items too.
std::vector<std::string> ItemsOf(const FrontField& field);

}  // namespace prsloom

#endif  // PRSLOOM_MD_FRONT_MATTER_H_
