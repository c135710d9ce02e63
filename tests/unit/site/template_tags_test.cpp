/*
 * Checks that FindTemplateTags picks complete template tags out of a text, in order and with the
 * offset of each, and skips braces that are none. A second test covers the shortening of long
 * ones.
 */
#include "site/template_tags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace prsloom {
namespace {

struct TagCase {
  const char* why;
  std::string text;
  std::vector<std::string> want;
};

const TagCase TagCases[] = {
    {"Liquid", "a {% highlight ruby %} b", {"{% highlight ruby %}"}},
    {"Liquid with its trims", "{%- raw -%}", {"{%- raw -%}"}},
    {"an expression", "<{{ site.baseurl }}/x>", {"{{ site.baseurl }}"}},
    {"a Go template", "{{ .Title }} and {{- $x -}}", {"{{ .Title }}", "{{- $x -}}"}},
    {"a shortcode", "{{< youtube w7Ft2ymGmfc >}}", {"{{< youtube w7Ft2ymGmfc >}}"}},
    {"a shortcode with Markdown", "{{% notice tip %}}", {"{{% notice tip %}}"}},
    {"a shortcode's end", "{{< /highlight >}}", {"{{< /highlight >}}"}},
    {"over lines", "{% include\n  x.html %}", {"{% include\n  x.html %}"}},
    {"numbers are no tag", "{{1, 2}, {3, 4}}", {}},
    {"nor braces of words", "{ a } {} {{}}", {}},
    {"nor a start without an end", "{{ unfinished and {% also", {}},
    {"a start without an end before one with", "{% a %} {{ b {{ c }}", {"{% a %}", "{{ b {{ c }}"}},
};

TEST(FindTemplateTags, Cases) {
  for (const TagCase& c : TagCases) {
    SCOPED_TRACE(c.why);
    std::vector<std::string> got;
    for (const TemplateTag& tag : FindTemplateTags(c.text)) {
      // The offset counts bytes from the start of the text and points at the opening brace. This
      // comparison holds only for tags short enough to be shown uncut.
      EXPECT_EQ(c.text.substr(tag.Offset, tag.Text.size()), tag.Text);
      got.push_back(tag.Text);
    }
    EXPECT_EQ(c.want, got);
  }
}

TEST(FindTemplateTags, ALongTagIsShownCut) {
  // The tag is 3 + 200 + 3 = 206 characters long and starts after the "x", at offset 1.
  const std::string text = "x{% " + std::string(200, 'a') + " %}";
  const std::vector<TemplateTag> tags = FindTemplateTags(text);
  ASSERT_EQ(1u, tags.size());
  EXPECT_EQ(1u, tags[0].Offset);
  EXPECT_EQ(MaxTemplateTagShown, tags[0].Text.size());
  EXPECT_EQ("{% aaa", tags[0].Text.substr(0, 6));
  // The three dots count towards the limit; they do not come on top of it.
  EXPECT_EQ("...", tags[0].Text.substr(MaxTemplateTagShown - 3));
}

}  // namespace
}  // namespace prsloom
