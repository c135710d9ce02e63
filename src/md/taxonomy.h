// A taxonomy: a list key of the posts, such as "tags", turned into list and
// variable files from which prsloom makes a page per term, an index of the
// terms and each post's links to its terms.
#ifndef PRSLOOM_MD_TAXONOMY_H_
#define PRSLOOM_MD_TAXONOMY_H_

#include <cstddef>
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

// A page or feed that a run's files send prsloom to make, and what asks
// for it, for reports.
struct SitePage {
  std::string Path;  // beneath the folder of the pages
  std::string What;
};

// How the pages of a taxonomy are found: with Addresses, each term's
// variable file says where its page and its feed go (pretty or flat) and
// KEY.taxonomy.var describes the taxonomy; with PerPage, each term's list is
// cut into pages too (pagination.h).
struct TaxonomyStyle {
  bool Addresses = false;
  bool Pretty = false;
  std::size_t PerPage = 0;
  std::size_t Parts = 0;  // --parts: the terms are cut into this many shares too
};

// The files of taxonomy `key` in `folder` ("" or ending in "/"), from the
// posts in the order of the main list: KEY.lst, the terms' slugs ordered by
// name; KEY/SLUG.var with term, term_slug and term_count (and taxonomy,
// term_path, term_link, term_root, term_feed_path, term_feed_link and
// term_pages as `style` asks); with addresses KEY.taxonomy.var, with
// taxonomy, taxonomy_title, taxonomy_singular, taxonomy_terms (KEY.lst),
// taxonomy_folder and the taxonomy_path, _link and _root of its index page;
// KEY/SLUG.lst, the term's posts; and KEY/of/STEM.lst, the slugs of a post's
// terms (empty for a post kept out of the lists). Terms that differ only in
// ASCII case are one term, named as first met; the slug spells out "+" and
// "#" (UrlSlugOf). Stops with "FILE:LINE: ..." for a term without a slug,
// for a term whose value would not fit one line, and for two terms that
// still have one slug, naming both.
std::vector<OutputFile> TaxonomyFiles(const std::string& key, const std::string& folder,
                                      const std::vector<TaxonomyPost>& posts,
                                      const TaxonomyStyle& style = {},
                                      std::vector<SitePage>* pages = nullptr);

// The name of the variable file that describes taxonomy `key` in `folder`.
std::string TaxonomyVarName(const std::string& key, const std::string& folder);

// The taxonomy's variable file for its share `part` (from 1) of the terms.
std::string TaxonomyPartVarName(const std::string& key, const std::string& folder, std::size_t part);

}  // namespace prsloom

#endif  // PRSLOOM_MD_TAXONOMY_H_
