// Listings: the "@var=list#script" directive runs a script once per line of a list file.
#ifndef PRSLOOM_RUN_LISTING_H_
#define PRSLOOM_RUN_LISTING_H_

#include <string>
#include <string_view>

namespace prsloom {

// Carries out the build-script line "@var=list#script" of `scriptName`: the
// text after the first "=" is expanded, split at its first "#", and each half
// and the variable name are expanded again, all before the listing starts.
void RunListingDirective(const std::string& scriptName, std::string_view line);

// Runs `scriptName` once per line of the list file `listName`, with `varName`
// set to the line, unexpanded, before each run. Stops with "File not found: "
// when the list file is missing.
void RunListing(const std::string& varName, const std::string& listName,
                const std::string& scriptName);

}  // namespace prsloom

#endif  // PRSLOOM_RUN_LISTING_H_
