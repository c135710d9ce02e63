// A taxonomy: a list key of the posts, such as "tags", turned into list and
// variable files from which prsloom makes a page per term, an index of the
// terms and each post's links to its terms.
#ifndef PRSLOOM_MD_TAXONOMY_H_
#define PRSLOOM_MD_TAXONOMY_H_

#include <string>
#include <vector>

namespace prsloom {

struct TaxonomyPost {
  std::string Source;              // the Markdown file, for reports
  std::string VarName;             // its variable file, as the main list names it
  std::string Stem;                // its slug
  std::vector<std::string> Terms;  // the key's items, as written
  unsigned long Line = 0;          // the key's line, for reports
  bool Listed = true;              // false: a page kept out of the lists
};

struct OutputFile {
  std::string Name;
  std::string Bytes;
};

// The files of taxonomy `key` in `folder` ("" or ending in "/"), from the
// posts in the order of the main list: KEY.lst, the terms' slugs ordered by
// name; KEY/SLUG.var with term, term_slug and term_count; KEY/SLUG.lst, the
// term's posts; and KEY/of/STEM.lst, the slugs of a post's terms (empty for
// a post kept out of the lists). Terms whose slugs are equal are one term,
// named as first met. Stops with "FILE:LINE: ..." for a term without a slug
// and for a term whose value would not fit one line.
std::vector<OutputFile> TaxonomyFiles(const std::string& key, const std::string& folder,
                                      const std::vector<TaxonomyPost>& posts);

}  // namespace prsloom

#endif  // PRSLOOM_MD_TAXONOMY_H_
