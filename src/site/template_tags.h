// Template tags left in a page's text: what a Liquid or a Go template would
// have replaced ({% ... %}, {{ ... }}) and the shortcodes of a Hugo post
// ({{< ... >}}, {{% ... %}}), which show as they are in a browser.
#ifndef PRSLOOM_SITE_TEMPLATE_TAGS_H_
#define PRSLOOM_SITE_TEMPLATE_TAGS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace prsloom {

struct TemplateTag {
  std::size_t Offset = 0;  // where "{" starts in the text
  std::string Text;        // the tag, cut to MaxTemplateTagShown bytes with "..."
};

inline constexpr std::size_t MaxTemplateTagShown = 60;

// Every tag of `text`, in order, in one pass. A tag starts with "{%" or "{{"
// before a name, a dot, "$", "/", "-", "<", "%" or a quote, so that text such
// as "{{1, 2}}" or "{}" is none; it ends at the first end of its kind.
std::vector<TemplateTag> FindTemplateTags(std::string_view text);

}  // namespace prsloom

#endif  // PRSLOOM_SITE_TEMPLATE_TAGS_H_
