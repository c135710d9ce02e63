// The front matter of an imported post or page: found in its YAML ("---"),
// TOML ("+++") or JSON ("{") form and read, and keys added at its top in the
// same form, so that the rest of the file stays byte for byte as it was.
#ifndef PRSLOOM_SITE_IMPORT_FRONT_H_
#define PRSLOOM_SITE_IMPORT_FRONT_H_

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "formats/doc_node.h"

namespace prsloom {

enum class FrontForm { None, Yaml, Toml, Json };

struct FrontMatter {
  FrontForm Form = FrontForm::None;
  size_t KeysAt = 0;           // where an added key goes: after the opening line, or "{"
  size_t BodyAt = 0;           // the first byte after the front matter
  unsigned long BodyLine = 1;  // the line of BodyAt
  DocNode Values;              // what it holds; a Null node without front matter
};

// Finds and reads the front matter of `text`. A failure's reason says what is
// wrong, with the line in the file when the reader gave one: "4:7: ...".
Result<FrontMatter> ReadFrontMatter(std::string_view text);

struct AddedKey {
  std::string Key;
  std::vector<std::string> Items;  // a list of strings when IsList
  std::string Text;                // a string, or a bare word (true, false) when Bare
  bool IsList = false;
  bool Bare = false;
};

// `text` with `keys` at the top of its front matter, written in its form;
// without front matter, a YAML block of them is put first.
std::string AddKeys(std::string_view text, const FrontMatter& front,
                    const std::vector<AddedKey>& keys);

// The items of a list, or the words of a scalar (Jekyll's "tags: a b").
std::vector<std::string> WordsOf(const DocNode* node);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_IMPORT_FRONT_H_
