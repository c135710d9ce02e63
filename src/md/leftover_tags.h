// Template tags of other site tools left in a post's Markdown: Liquid's
// {% ... %} and Hugo's shortcodes {{< ... >}} and {{% ... %}}, which no
// template here expands, so that each can be named once before a page shows it.
#ifndef PRSLOOM_MD_LEFTOVER_TAGS_H_
#define PRSLOOM_MD_LEFTOVER_TAGS_H_

#include <string>
#include <string_view>
#include <vector>

namespace prsloom {

struct LeftoverTag {
  unsigned long Line = 0;  // in `markdown`, from 1
  std::string Tag;         // as written, cut after 120 bytes
};

// The tags of `markdown` outside fenced and indented code blocks and code
// spans, each distinct tag once, at its first line. A tag ends on its line;
// one left open is taken to the end of the line.
std::vector<LeftoverTag> FindLeftoverTags(std::string_view markdown);

}  // namespace prsloom

#endif  // PRSLOOM_MD_LEFTOVER_TAGS_H_
