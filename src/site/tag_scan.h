// What the Liquid and shortcode rewriters share: one pass over a document
// that knows the line and whether a place is code (a fence or a code span),
// the forms that a rewrite writes (a fence, a tag kept as code), and a search
// that stays linear however many openings lack their close.
#ifndef PRSLOOM_SITE_TAG_SCAN_H_
#define PRSLOOM_SITE_TAG_SCAN_H_

#include <string>
#include <string_view>
#include <vector>

#include "site/tag_rewrite.h"

namespace prsloom {

// The last place found for one needle, so that a run of openings without a
// close costs one search in all rather than one each.
struct FindCache {
  bool Searched = false;
  size_t Found = 0;
};

// Finds `needle` at or after `from`; calls with one cache must search one
// text for one needle, with `from` never smaller.
size_t FindAfter(std::string_view text, std::string_view needle, size_t from, FindCache* cache);

struct TagScan {
  std::string_view Text;
  unsigned long FirstLine = 1;
  bool AllCode = false;  // the whole text is code (a highlight block's body)
  // The cursor that counts lines and code spans: everything before At is counted.
  size_t At = 0;
  unsigned long Line = 1;
  size_t SpanOpen = 0;  // the length of the backtick run that opened the code span, or 0
  std::vector<std::pair<size_t, size_t>> Fences;  // [start, end) of each fenced block
  size_t FenceIndex = 0;
  TagRewrite Out;
};

// A scan of `text`, with its fenced code blocks found.
TagScan StartScan(std::string_view text, unsigned long firstLine, bool allCode);

// The line of `place` in the document; places must come in order.
unsigned long LineAt(TagScan* scan, size_t place);

// True when `place` is inside a fenced block or a code span; places must come in order.
bool InCode(TagScan* scan, size_t place);

// Notes the tag text[start, end) as kept and appends it: as a code span
// outside code, as it is inside code.
void KeepTag(TagScan* scan, size_t start, size_t end, const std::string& why);

// Notes a warning about the tag text[start, end) that does not keep it.
void WarnTag(TagScan* scan, size_t start, size_t end, const std::string& why);

// Appends `code` as a fenced block in `language`, on lines of its own; when
// only blanks stand before it on its line, both fences keep that indent.
void AppendFence(TagScan* scan, std::string_view language, std::string_view code);

// Blanks at both ends of `text` removed.
std::string_view TrimBlanks(std::string_view text);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_TAG_SCAN_H_
