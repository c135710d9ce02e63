// The front matter of a post: a first line "---", "key: value" lines and a
// closing "---", split from the Markdown body that follows it. A value may be
// a list: "a, b", "[a, b]", or "- a" lines under a key with no value.
#ifndef PRSLOOM_MD_FRONT_MATTER_H_
#define PRSLOOM_MD_FRONT_MATTER_H_

#include <string>
#include <string_view>
#include <vector>

namespace prsloom {

struct FrontField {
  std::string Key;                 // a usable variable name, as written
  std::string Value;               // as written, outer blanks and one pair of quotes removed;
                                   // a list written "[a, b]" or as lines: its items and ", "
  std::vector<std::string> Items;  // the items of a list written "[a, b]" or as lines
  bool IsList = false;             // written "[a, b]" or as lines
  unsigned long Line = 0;          // its line in the file, for reports
};

struct SplitPost {
  std::vector<FrontField> Fields;
  std::string_view Body;  // the Markdown after the front matter, or the whole text
};

// True for a name that a template can refer to and that prsloom-md can write
// as "name=value": an ASCII letter or "_", then letters, digits, "_" or "-".
bool IsUsableKey(std::string_view key);

// True when `key` names a value that prsloom-md writes itself (body, slug, ...),
// compared as variable names are, without regard to ASCII case.
bool IsReservedKey(std::string_view key);

// Splits `text`, the contents of `fileName`. Stops with "FILE:LINE: ..." for
// a line that is no "key: value", a key that cannot be a variable name or is
// given twice, YAML of other forms (nested keys, "|" and ">" blocks, "{...}"),
// and front matter without its closing line.
SplitPost SplitFrontMatter(const std::string& fileName, std::string_view text);

// The items of `field`: those of a list, or its value split at its commas;
// blanks around each item and one pair of quotes go, and empty items too.
std::vector<std::string> ItemsOf(const FrontField& field);

}  // namespace prsloom

#endif  // PRSLOOM_MD_FRONT_MATTER_H_
