// The site's own address, where it will be published (the starter blog's
// site_url in site.var), and the links to it that check takes as links to
// files of the output rather than addresses to fetch: a site that is not
// published yet is not there to answer.
#ifndef PRSLOOM_SITE_OWN_ADDRESS_H_
#define PRSLOOM_SITE_OWN_ADDRESS_H_

#include <string>
#include <string_view>

namespace prsloom {

// The value of site_url in the variable file `bytes` (the last line that sets
// it with "=" or ":=", outside a multi-line value), or "" when none does or
// its value refers to other values or files ("^", "~").
std::string SiteAddressOf(std::string_view bytes);

// When `address` (from FetchableAddress) lies below `site` (from
// FetchableAddress too), by http or https alike, returns true and sets
// `*path` to the rest of it from the top of the site, with its first "/" and
// any query: "https://bees.example/blog/a.html" below
// "https://bees.example/blog/" is "/a.html".
bool OwnAddressPath(const std::string& address, const std::string& site, std::string* path);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_OWN_ADDRESS_H_
