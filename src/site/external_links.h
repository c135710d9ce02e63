// The addresses of other sites that prsloom-site check --external fetches:
// the one unit that sees libcurl. Every address is fetched once through one
// multi handle, a few at a time for each host, with HEAD first.
#ifndef PRSLOOM_SITE_EXTERNAL_LINKS_H_
#define PRSLOOM_SITE_EXTERNAL_LINKS_H_

#include <cstddef>
#include <string>
#include <vector>

namespace prsloom {

struct FetchSettings {
  std::size_t PerHost = 2;  // requests open at once to one host
  std::size_t AtOnce = 16;  // requests open at once in all
  long TimeoutMs = 15000;   // for one request, redirects included
  long ConnectTimeoutMs = 5000;
  long MaxRedirects = 5;
  std::string UserAgent = "prsloom-site";
};

struct FetchAnswer {
  bool Alive = false;  // an answer below 400 came, after the redirects
  long Status = 0;     // the last HTTP status; 0 when none came
  std::string Why;     // for a dead address: "answered 404", or what failed
};

// False when prsloom-site was built without libcurl: then nothing is fetched.
bool ExternalLinksBuilt();

// The address to fetch for `link` ("https://Example.com/a#b" gives
// "https://example.com/a"), resolved against `base` when that is given, or
// "" when it is no http or https address.
std::string FetchableAddress(const std::string& link, const std::string& base = std::string());

// Fetches each of `addresses` (from FetchableAddress, each once) and returns
// their answers in the same order. HEAD comes first; an answer of 400 or more
// to it, or none, is asked again with GET, of which no more than the head is
// read. Redirects are followed up to MaxRedirects, to http and https only.
std::vector<FetchAnswer> FetchAddresses(const std::vector<std::string>& addresses,
                                        const FetchSettings& settings);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_EXTERNAL_LINKS_H_
