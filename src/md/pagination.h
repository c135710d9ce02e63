// A list cut into pages: for the list LIST.lst, the list LIST.pages.lst of
// the pages' variable files, and per page K the files LIST.pages/K.var
// (where the page goes and its links to the others) and LIST.pages/K.lst
// (its share of the list).
#ifndef PRSLOOM_MD_PAGINATION_H_
#define PRSLOOM_MD_PAGINATION_H_

#include <cstddef>
#include <string>
#include <vector>

#include "md/addresses.h"
#include "md/taxonomy.h"

namespace prsloom {

// The files of the list `listName` whose lines are `entries`, `perPage` to a
// page; page 1 goes to `first`, the others as ListPageAddress says. A list
// without entries still has its one page. Each page's variable file holds
// page_number, page_count, page_list, page_path, page_link (its address from
// the site's root) and page_root, and prev_link, next_link, first_link and
// last_link as hrefs from the page, empty where there is no such page.
std::vector<OutputFile> PageFiles(const std::string& listName,
                                  const std::vector<std::string>& entries, std::size_t perPage,
                                  const Address& first, bool pretty);

// The name of the list of pages of `listName`: LIST.pages.lst.
std::string PagesListOf(const std::string& listName);

}  // namespace prsloom

#endif  // PRSLOOM_MD_PAGINATION_H_
