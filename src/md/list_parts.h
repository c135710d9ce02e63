// The list and each taxonomy's terms cut into parts of about equal work
// (--parts N), so that a site's scripts can make their pages in runs of
// prsloom side by side, one a part: the pages of part K come from the
// K-th share of the posts and of every taxonomy's terms.
#ifndef PRSLOOM_MD_LIST_PARTS_H_
#define PRSLOOM_MD_LIST_PARTS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "md/taxonomy.h"

namespace prsloom {

// The folder of the parts of the list `listName` (LIST.lst gives "LIST.parts/").
std::string PartsFolderOf(const std::string& listName);

// For the list `listName` of `entries`: PARTS/K.lst for K from 1 to `parts`,
// consecutive shares in the list's order, the first ones one entry longer
// when the entries do not divide evenly; an empty list gives empty parts.
std::vector<OutputFile> ListPartFiles(const std::string& listName,
                                      const std::vector<std::string>& entries, std::size_t parts);

// The part (from 0) of each of the items whose work is `weights`: the
// heaviest first, each into the part with the least work so far (the first
// such part on a tie), so the parts' sums differ by at most the heaviest item.
std::vector<std::size_t> BalancedParts(const std::vector<std::size_t>& weights, std::size_t parts);

}  // namespace prsloom

#endif  // PRSLOOM_MD_LIST_PARTS_H_
