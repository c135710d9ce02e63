// The search index where nlohmann-json was missing at build time.
#include "md/search_index.h"

#include "md/md_options.h"

namespace prsloom {

std::string SearchEntryJson(const SearchEntry&) {
  Stop("--search-index was left out of this build: nlohmann-json3-dev was missing");
}

}  // namespace prsloom
