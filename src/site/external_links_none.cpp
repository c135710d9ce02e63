// prsloom-site built without libcurl: no address can be fetched, and
// check --external is refused before it starts.
#include "site/external_links.h"

namespace prsloom {

bool ExternalLinksBuilt() { return false; }

std::string FetchableAddress(const std::string&, const std::string&) { return std::string(); }

std::vector<FetchAnswer> FetchAddresses(const std::vector<std::string>& addresses,
                                        const FetchSettings&) {
  std::vector<FetchAnswer> answers(addresses.size());
  for (FetchAnswer& answer : answers) answer.Why = "prsloom-site was built without libcurl";
  return answers;
}

}  // namespace prsloom
