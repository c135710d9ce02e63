// Numbers in the companions' own record files (the link cache, the image
// list): decimal digits alone, read without the locale and never past the
// range of the type.
#ifndef PRSLOOM_BASE_NUMBER_TEXT_H_
#define PRSLOOM_BASE_NUMBER_TEXT_H_

#include <string_view>

namespace prsloom {

// Reads `text`, one or more decimal digits and nothing else, into `*value`;
// false, leaving it as it was, for anything else and for a number beyond
// what a long long holds.
bool ReadDecimal(std::string_view text, long long* value);

}  // namespace prsloom

#endif  // PRSLOOM_BASE_NUMBER_TEXT_H_
