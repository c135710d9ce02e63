// The answers of external addresses that prsloom-site check --external
// keeps in the site's folder between runs: one line an address, its time,
// and its answer; written whole to a temporary file and renamed into place.
#ifndef PRSLOOM_SITE_LINK_CACHE_H_
#define PRSLOOM_SITE_LINK_CACHE_H_

#include <map>
#include <string>

#include "base/status.h"
#include "site/external_links.h"

namespace prsloom {

inline constexpr const char* LinkCacheFile = ".prsloom-site-links";
inline constexpr long long LinkCacheSeconds = 24 * 60 * 60;

struct CachedAnswer {
  long long Time = 0;  // seconds since 1970 when it was fetched
  FetchAnswer Answer;
};

// The answers kept in `name`; none when it is missing. A line that is not
// one of ours is left out.
std::map<std::string, CachedAnswer> ReadLinkCache(const std::string& name);

// Writes the answers of `cache` that are younger than LinkCacheSeconds at
// `now`, whole or not at all.
Status WriteLinkCache(const std::string& name, const std::map<std::string, CachedAnswer>& cache,
                      long long now);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_LINK_CACHE_H_
