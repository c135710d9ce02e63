// The Range header of a request: which bytes of a body it asks for, read by
// us rather than by the HTTP library, with a cap on how many ranges one
// header may hold and on how much they may add up to.
#ifndef PRSLOOM_SERVE_BYTE_RANGES_H_
#define PRSLOOM_SERVE_BYTE_RANGES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace prsloom {

// Bytes First to Last of a body, both counted from 0 and included.
struct ByteRange {
  uint64_t First = 0;
  uint64_t Last = 0;
};

// At most this many ranges in one Range header; more, and the whole file is sent.
inline constexpr size_t MaxRanges = 64;

enum class RangeAnswer { Whole, Partial, Unsatisfiable };

// Reads a Range header for a body of `size` bytes. Whole: send everything
// (another unit, a malformed header, more than MaxRanges ranges, or ranges
// that add up to more than the body). Partial: `*ranges` holds the satisfiable
// ones, clipped to the body, sorted, with overlapping and touching ones merged.
// Unsatisfiable: none starts inside the body.
RangeAnswer ParseRanges(std::string_view header, uint64_t size, std::vector<ByteRange>* ranges);

}  // namespace prsloom

#endif  // PRSLOOM_SERVE_BYTE_RANGES_H_
