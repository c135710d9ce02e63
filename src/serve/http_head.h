// A request's head as it arrives, checked before the HTTP library reads it:
// where it ends, and whether it is well formed by rules stricter than the
// library's own (which folds continued lines, and drops a NUL or a bare CR in
// a value without a word).
#ifndef PRSLOOM_SERVE_HTTP_HEAD_H_
#define PRSLOOM_SERVE_HTTP_HEAD_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace prsloom {

// The end of a request's head in `text` from `from` (after its blank line),
// or npos. Lines end in LF, with or without a CR before it.
size_t HeadEnd(std::string_view text, size_t from);

// Checks a request's head and writes it again, with CR LF line ends and
// without its Range header, for the library; `*range` gets the Range header's
// value (several are joined with commas). False when the head is malformed: a
// bad request line, a header line without a colon or with a blank before it,
// a folded line, a control byte in a value, no Host in HTTP/1.1 or two of
// them, Content-Length values that differ.
bool CheckHead(std::string_view head, std::string* rewritten, std::string* range);

}  // namespace prsloom

#endif  // PRSLOOM_SERVE_HTTP_HEAD_H_
