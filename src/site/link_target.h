// What a local address names, read as a browser reads it: blanks and line
// ends dropped, "\" taken as "/", "." and ".." (spelt plain or with %2e)
// resolved as path steps from the top of the site, the <base href> of the
// page applied, and the path decoded last.
#ifndef PRSLOOM_SITE_LINK_TARGET_H_
#define PRSLOOM_SITE_LINK_TARGET_H_

#include <string>
#include <string_view>

namespace prsloom {

struct LinkTarget {
  bool External = false;      // a scheme ("https:", "mailto:") or a host ("//cdn.example"),
                              // or any address of a page whose base is such
  std::string Address;        // for External, the address as written, cleaned
  std::string BaseAddress;    // for a relative address below a base elsewhere, that base
  bool Climbs = false;        // a ".." went above the top of the site on the way
  bool SameDocument = false;  // no path: the document itself (the page, not its base)
  std::string Path;           // decoded, from the top of the site, without a first "/";
                              // "" or ending in "/" for a folder
  bool HasFragment = false;
  std::string Fragment;  // decoded, without "#"
};

// Resolves `link`, found in the page (or style sheet) at `pagePath` from the
// top of the site ("sub/page.html"). `base` is the page's <base href>, when
// `hasBase`; it is resolved against the page first.
LinkTarget ResolveLink(std::string_view pagePath, bool hasBase, std::string_view base,
                       std::string_view link);

// `text` with every %XX undone.
std::string PercentDecoded(std::string_view text);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_LINK_TARGET_H_
