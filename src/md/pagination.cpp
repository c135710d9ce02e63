/*
 * Builds the files of a paged list in memory and hands them back, writing none itself. PageFiles
 * first works out the address of each page, then makes a .var and a .lst per page, and last the
 * list that names the .var files. StemOfList supplies the stem of their names, so PagesListOf and
 * PageFiles agree on that last name.
 */
#include "md/pagination.h"

#include "base/html_escape.h"
#include "base/var_value.h"

namespace prsloom {

namespace {

// A dot counts only after the last slash: "a.b/posts" stays whole, "a.b/posts.lst" gives
// "a.b/posts".
std::string StemOfList(const std::string& listName) {
  const std::size_t slash = listName.rfind('/');
  const std::size_t dot = listName.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    return listName.substr(0, dot);
  }
  return listName;
}

std::string Line(const std::string& name, const std::string& value) {
  return name + "=" + ProtectValue(EscapeHtml(value, "'")) + "\r\n";
}

}  // namespace

std::string PagesListOf(const std::string& listName) { return StemOfList(listName) + ".pages.lst"; }

std::vector<OutputFile> PageFiles(const std::string& listName,
                                  const std::vector<std::string>& entries, std::size_t perPage,
                                  const Address& first, bool pretty) {
  const std::string stem = StemOfList(listName);
  // Rounds up: 21 entries at 10 a page give 3 pages. perPage must not be 0 when there are entries.
  const std::size_t count = entries.empty() ? 1 : (entries.size() + perPage - 1) / perPage;
  std::vector<Address> addresses;
  addresses.reserve(count);
  addresses.push_back(first);
  // Addresses come before any file, as page 1 already links to the last page.
  for (std::size_t k = 2; k <= count; ++k) addresses.push_back(ListPageAddress(first, k, pretty));
  std::vector<OutputFile> files;
  std::string pages;
  for (std::size_t k = 1; k <= count; ++k) {
    const std::string name = stem + ".pages/" + std::to_string(k);
    const Address& here = addresses[k - 1];
    // Page 1 asks for page 0 and the last for count + 1; both get an empty link.
    auto linkTo = [&](std::size_t n) {
      return n >= 1 && n <= count ? RelativeLink(here, addresses[n - 1]) : std::string();
    };
    std::string vars = "; Written by prsloom-md: page " + std::to_string(k) + " of " +
                       ProtectValue(listName) + "; edits here are lost at its next run.\r\n";
    vars += Line("page_number", std::to_string(k));
    vars += Line("page_count", std::to_string(count));
    vars += Line("page_list", name + ".lst");
    vars += Line("page_path", here.Path);
    vars += Line("page_link", here.Link);
    vars += Line("page_root", here.Root);
    vars += Line("prev_link", linkTo(k - 1));
    vars += Line("next_link", linkTo(k + 1));
    vars += Line("first_link", linkTo(1));
    vars += Line("last_link", linkTo(count));
    std::string list;
    // Of 21 entries at 10 a page, page 3 takes index 20 alone.
    for (std::size_t i = (k - 1) * perPage; i < entries.size() && i < k * perPage; ++i) {
      list += entries[i] + "\r\n";
    }
    files.push_back({name + ".var", vars});
    files.push_back({name + ".lst", list});
    pages += name + ".var\r\n";
  }
  files.push_back({stem + ".pages.lst", pages});
  return files;
}

}  // namespace prsloom
