// The addresses that a style sheet names: url(...) in any form, and the
// string after @import. A scan of the tokens that matter, comments and
// strings skipped as a browser skips them.
#ifndef PRSLOOM_SITE_CSS_URLS_H_
#define PRSLOOM_SITE_CSS_URLS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace prsloom {

struct CssUrl {
  std::string Url;         // with CSS escapes undone
  std::size_t Offset = 0;  // where it starts in the text, after its quote
};

// Every address of `css`, in order.
std::vector<CssUrl> CssUrls(std::string_view css);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_CSS_URLS_H_
