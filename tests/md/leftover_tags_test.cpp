/*
 * Runs FindLeftoverTags over small Markdown texts and compares the tags it reports with a table.
 * Found flattens the result into one string, so one comparison covers the tags, their lines and
 * their order, while a test of its own covers the cut of a long tag.
 */
#include "md/leftover_tags.h"

#include <gtest/gtest.h>

#include <string>

namespace prsloom {

namespace {

// The tags found, one "LINE TAG" a line.
std::string Found(std::string_view markdown) {
  std::string text;
  for (const LeftoverTag& tag : FindLeftoverTags(markdown)) {
    text += std::to_string(tag.Line) + " " + tag.Tag + "\n";
  }
  return text;
}

struct TagCase {
  const char* why;
  const char* markdown;
  const char* want;
};

const TagCase TagCases[] = {
    {"Liquid's tags", "Hi\n{% highlight ruby %}\nx\n{% endhighlight %}\n",
     "2 {% highlight ruby %}\n4 {% endhighlight %}\n"},
    {"Hugo's shortcodes, both forms", "{{< youtube id=\"x\" >}} and {{% note %}}\r\n",
     "1 {{< youtube id=\"x\" >}}\n1 {{% note %}}\n"},
    {"each distinct tag once a file", "{% raw %}a{% endraw %}\n{% raw %}\n",
     "1 {% raw %}\n1 {% endraw %}\n"},
    {"an unclosed tag to the end of its line", "{% link a.md\nnext\n", "1 {% link a.md\n"},
    {"not in a code span", "`{% raw %}` and ``{{< x >}}`` but {% post_url a %}\n",
     "1 {% post_url a %}\n"},
    {"not in a fenced block", "```liquid\n{% raw %}\n```\n~~~~\n{{< x >}}\n~~~~\n{% y %}\n",
     "7 {% y %}\n"},
    {"not in an indented block", "Text\n\n    {% raw %}\n\n    {% more %}\nback {% z %}\n",
     "6 {% z %}\n"},
    {"an indented line in a paragraph is text", "Text\n    {% raw %}\n", "2 {% raw %}\n"},
    {"Liquid's output tags are text", "{{ site.baseurl }}\n", ""},
    {"an unclosed fence runs to the end", "```\n{% raw %}\n", ""},
};

TEST(FindLeftoverTags, Cases) {
  for (const TagCase& c : TagCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.want, Found(c.markdown));
  }
}

TEST(FindLeftoverTags, ALongTagIsCut) {
  // The tag is 3 + 300 + 3 = 306 bytes long. What is kept is its first 120, the opener with its
  // blank and 117 letters, and then three dots.
  const std::string tag = "{% " + std::string(300, 'x') + " %}";
  const std::vector<LeftoverTag> tags = FindLeftoverTags(tag);
  ASSERT_EQ(1u, tags.size());
  EXPECT_EQ(tag.substr(0, 120) + "...", tags[0].Tag);
}

}  // namespace

}  // namespace prsloom
