/*
 * Checks the rewriting of template tags in posts: Liquid tags and Hugo shortcodes become plain
 * Markdown or HTML, and what cannot be resolved is kept as visible code or dropped. One shared
 * TagContext supplies the site's values, posts, paths and includes. Two tables run through
 * RewriteLiquid and RewriteShortcodes and compare the text and the count of rewritten tags.
 * Separate tests cover the notes with their line numbers, the cost of long runs of unclosed tags,
 * and the link to the site's top.
 */
#include "site/tag_rewrite.h"

#include <gtest/gtest.h>

#include <string>

namespace prsloom {
namespace {

// A post two folders down, on a site served under /blog.
TagContext Context() {
  TagContext context;
  // Leads from the page to the top, so relative results begin with it: "../../" and "about/" give
  // "../../about/".
  context.RootPrefix = "../../";
  context.SiteUrl = "https://bees.example";
  context.BasePath = "/blog";
  // The "&" here and the "<" in the author make it visible whether a value is escaped for HTML.
  context.SiteTitle = "Bees & Co";
  context.SiteDescription = "Notes";
  context.SiteAuthor = "Ada <a@x>";
  context.Posts = {{"2025-01-29-swarm", "2025/01/29/swarm.html"}};
  // Source names on the left, places in the output on the right. "swarm.md" stands beside
  // "posts/swarm.md" so that a ref by the file's name alone finds the same page.
  context.Paths = {{"about.md", "about/"},
                   {"assets/map.png", "assets/map.png"},
                   {"posts/swarm.md", "posts/swarm/"},
                   {"swarm.md", "posts/swarm/"}};
  // The include free of tags is taken in, without its final line end; the one that holds a tag
  // leaves the include tag standing as code.
  context.Includes = {{"note.html", "<p class=\"note\">Note</p>\n"},
                      {"tagged.html", "<p>{{ include.x }}</p>"}};
  return context;
}

struct RewriteCase {
  const char* why;
  std::string text, want;
  // Counts the tags that were replaced or removed; one kept as code or left as text adds nothing,
  // and a block with its end counts once.
  int rewritten;
};

// The fence outgrows what it encloses: code with a run of three backticks gets four, and a kept
// tag holding single backticks is wrapped in two. Inside a fence or code span a kept tag gets no
// backticks, since they would show as text there. The baseurl loses its trailing slash because the
// text after it brings its own: "../.." and "/assets/map.png" make one path.
const RewriteCase LiquidCases[] = {
    {"highlight becomes a fence", "{% highlight ruby %}\nputs 1\n{% endhighlight %}\nafter\n",
     "```ruby\nputs 1\n```\nafter\n", 1},
    {"its options go", "{% highlight ruby linenos %}\nputs 1\n{% endhighlight %}",
     "```ruby\nputs 1\n```", 1},
    {"code holding a fence gets a longer one",
     "{% highlight md %}\n```\nx\n```\n{% endhighlight %}\n", "````md\n```\nx\n```\n````\n", 1},
    {"in the middle of a line it still stands on lines of its own",
     "see {% highlight sh %}ls{% endhighlight %} here", "see \n```sh\nls\n```\n here", 1},
    {"in a list item the fences keep its indent",
     "1. Run:\n\n   {% highlight sh %}\n   ls\n   {% endhighlight %}\n2. Done\n",
     "1. Run:\n\n   ```sh\n   ls\n   ```\n2. Done\n", 1},
    {"tags inside highlight are rewritten, unknown ones stay plain",
     "{% highlight html %}\n<a href=\"{{ site.baseurl }}/\">{{ page.x }}</a>\n{% endhighlight %}\n",
     "```html\n<a href=\"../../\">{{ page.x }}</a>\n```\n", 2},
    {"raw keeps what it holds as text", "{% raw %}{{ page.title }} {% if %}{% endraw %}",
     "{{ page.title }} {% if %}", 1},
    {"blank trimming marks", "{%- raw -%}x{%- endraw -%}", "x", 1},
    {"a comment goes", "a{% comment %}not {{ this }}{% endcomment %}b", "ab", 1},
    {"post_url", "[x]({% post_url 2025-01-29-swarm %})", "[x](../../2025/01/29/swarm.html)", 1},
    {"post_url with its folder", "{% post_url news/2025-01-29-swarm %}",
     "../../2025/01/29/swarm.html", 1},
    {"baseurl before post_url is not counted twice",
     "{{ site.baseurl }}{% post_url 2025-01-29-swarm %}", "../../2025/01/29/swarm.html", 2},
    {"link, with or without its slash", "{% link about.md %} {% link /assets/map.png %}",
     "../../about/ ../../assets/map.png", 2},
    {"baseurl before a path", "![m]({{ site.baseurl }}/assets/map.png)",
     "![m](../../assets/map.png)", 1},
    {"baseurl alone is the top", "[home]({{site.baseurl}})", "[home](../..)", 1},
    {"relative_url", "{{ \"/assets/map.png\" | relative_url }} {{ 'about/' | relative_url }}",
     "../../assets/map.png ../../about/", 2},
    {"absolute_url", "{{ '/feed.xml' | absolute_url }}", "https://bees.example/blog/feed.xml", 1},
    {"an address with a scheme stays", "{{ 'https://x.example/a' | relative_url }}",
     "https://x.example/a", 1},
    {"site.url and site.title, escaped", "{{ site.url }} {{ site.title }}",
     "https://bees.example Bees &amp; Co", 2},
    {"the description and the author",
     "{{ site.description }}, {{ site.author.name }}, {{site.author}}",
     "Notes, Ada &lt;a@x&gt;, Ada &lt;a@x&gt;", 3},
    {"include of a file with no tags is taken in", "{% include note.html %}",
     "<p class=\"note\">Note</p>", 1},
    {"include of a missing file goes", "a{% include gone.html %}b", "ab", 1},
    {"the gist plugin's tag as a link", "{% gist parkr/931c1c8d %}",
     "[gist parkr/931c1c8d](https://gist.github.com/parkr/931c1c8d)", 1},
    {"an unknown tag is kept as code", "Hi {{ page.author }}!", "Hi `{{ page.author }}`!", 0},
    {"a kept tag holding backticks", "{% x `a` %}", "``{% x `a` %}``", 0},
    {"an include that holds tags is kept", "{% include tagged.html x=1 %}",
     "`{% include tagged.html x=1 %}`", 0},
    {"kept in a fence as it is", "```\n{% for p in site.posts %}\n```\n",
     "```\n{% for p in site.posts %}\n```\n", 0},
    {"kept in a code span as it is", "use `{{ page.x }}` here", "use `{{ page.x }}` here", 0},
    {"post_url of nothing is kept", "{% post_url 1999-01-01-gone %}",
     "`{% post_url 1999-01-01-gone %}`", 0},
    {"raw without its end is kept", "{% raw %}x", "`{% raw %}`x", 0},
    {"openings without a close are text", "{% x {{ y", "{% x {{ y", 0},
    {"a brace alone is text", "a { b } {", "a { b } {", 0},
    {"CR LF line ends", "{% highlight c %}\r\nint x;\r\n{% endhighlight %}\r\n",
     "```c\nint x;\r\n```\r\n", 1},
};

TEST(RewriteLiquid, Cases) {
  const TagContext context = Context();
  for (const RewriteCase& c : LiquidCases) {
    SCOPED_TRACE(c.why);
    const TagRewrite result = RewriteLiquid(c.text, 1, context);
    EXPECT_EQ(c.want, result.Text);
    EXPECT_EQ(c.rewritten, result.Rewritten);
  }
}

TEST(RewriteLiquid, NotesNameTheLineAndWhetherTheTagStays) {
  const std::string text =
      "a\n{% include gone.html %}\n```\n{% if x %}\n```\n{% highlight c %}\n{{ page.x }}\n"
      "{% endhighlight %}\n{% post_url nope %}\n";
  const TagRewrite result = RewriteLiquid(text, 4, Context());
  ASSERT_EQ(4u, result.Notes.size());
  EXPECT_EQ(5u, result.Notes[0].Line);
  EXPECT_FALSE(result.Notes[0].Kept);
  EXPECT_EQ("{% include gone.html %}", result.Notes[0].Tag);
  EXPECT_NE(std::string::npos, result.Notes[0].Why.find("gone.html"));
  EXPECT_EQ(7u, result.Notes[1].Line);
  EXPECT_TRUE(result.Notes[1].Kept);
  EXPECT_EQ(10u, result.Notes[2].Line);
  EXPECT_EQ("{{ page.x }}", result.Notes[2].Tag);
  EXPECT_EQ(12u, result.Notes[3].Line);
}

// Only double quotes delimit a value: alt='x' keeps its single quotes as part of the text. A title
// is escaped, while a caption may carry markup. A figure alone on its line is followed by an added
// blank line, because Markdown lets such an HTML block run on until one and would leave the next
// paragraph unformatted.
const RewriteCase ShortcodeCases[] = {
    {"highlight becomes a fence",
     "{{< highlight go \"linenos=table\" >}}\nfmt.Println(1)\n{{< /highlight >}}\nafter\n",
     "```go\nfmt.Println(1)\n```\nafter\n", 1},
    {"its percent form and a spaced close", "{{% highlight sh %}}\nls\n{{% / highlight %}}",
     "```sh\nls\n```", 1},
    {"figure",
     "{{< figure src=\"/img/hive.jpg\" alt=\"A hive\" caption=\"Elm, in <em>May</em>\" >}}",
     "<figure><img src=\"/img/hive.jpg\" alt=\"A hive\"><figcaption><p>Elm, in <em>May</em></p>"
     "</figcaption></figure>",
     1},
    {"figure with a link, a title and escapes",
     "{{< figure src=\"a.jpg\" link=\"big.jpg\" title=\"Say \\\"hi\\\" <now>\" alt='x' >}}",
     "<figure><a href=\"big.jpg\"><img src=\"a.jpg\" alt=\"'x'\"></a><figcaption><h4>Say "
     "&quot;hi&quot; "
     "&lt;now&gt;</h4></figcaption></figure>",
     1},
    {"a figure alone on its line ends its block before the text after it",
     "{{< figure src=\"a.jpg\" >}}\nText.\n", "<figure><img src=\"a.jpg\"></figure>\n\nText.\n", 1},
    {"youtube, by place or by name",
     "{{< youtube w7Ft2ymGmfc >}}\n\n{{< youtube id=\"abc\" title=\"Bees\" >}}",
     "<div class=\"video\"><iframe src=\"https://www.youtube.com/embed/w7Ft2ymGmfc\" "
     "title=\"Video\" "
     "loading=\"lazy\" allowfullscreen></iframe></div>\n\n<div class=\"video\"><iframe "
     "src=\"https://www.youtube.com/embed/abc\" title=\"Bees\" loading=\"lazy\" allowfullscreen>"
     "</iframe></div>",
     2},
    {"vimeo", "{{< vimeo 146022717 >}}",
     "<div class=\"video\"><iframe src=\"https://player.vimeo.com/video/146022717\" "
     "title=\"Video\" "
     "loading=\"lazy\" allowfullscreen></iframe></div>",
     1},
    {"ref and relref, with a heading",
     "[a]({{< ref \"posts/swarm.md#why\" >}}) [b]({{< relref \"/about\" >}})",
     "[a](../../posts/swarm/#why) [b](../../about/)", 2},
    {"ref by the file's name alone", "{{< relref \"swarm.md\" >}}", "../../posts/swarm/", 1},
    {"gist as a link", "{{< gist spf13 7896402 >}} {{< gist spf13 7896402 \"img.html\" >}}",
     "[gist spf13/7896402](https://gist.github.com/spf13/7896402) [gist spf13/7896402 img.html]"
     "(https://gist.github.com/spf13/7896402#file-img-html)",
     2},
    {"a commented shortcode becomes its text", "{{</* figure src=\"x\" */>}} {{%/* ref a */%}}",
     "{{< figure src=\"x\" >}} {{% ref a %}}", 2},
    {"an unknown shortcode is kept as code", "{{< tweet user=\"x\" id=\"1\" >}}",
     "`{{< tweet user=\"x\" id=\"1\" >}}`", 0},
    {"a ref to nothing is kept", "{{< ref \"gone.md\" >}}", "`{{< ref \"gone.md\" >}}`", 0},
    {"highlight without its end is kept", "{{< highlight go >}}\nx", "`{{< highlight go >}}`\nx",
     0},
    {"Go templates are no shortcodes", "{{ .Title }} {{<", "{{ .Title }} {{<", 0},
    {"a self-closing shortcode", "{{< youtube abc />}}",
     "<div class=\"video\"><iframe src=\"https://www.youtube.com/embed/abc\" title=\"Video\" "
     "loading=\"lazy\" allowfullscreen></iframe></div>",
     1},
};

TEST(RewriteShortcodes, Cases) {
  const TagContext context = Context();
  for (const RewriteCase& c : ShortcodeCases) {
    SCOPED_TRACE(c.why);
    const TagRewrite result = RewriteShortcodes(c.text, 1, context);
    EXPECT_EQ(c.want, result.Text);
    EXPECT_EQ(c.rewritten, result.Rewritten);
  }
}

TEST(RewriteShortcodes, NotesNameTheLine) {
  const TagRewrite result = RewriteShortcodes(
      "x\n\n{{< tweet 1 >}}\n{{< highlight c >}}\n{{< instagram 2 >}}\n{{< /highlight >}}", 1,
      Context());
  ASSERT_EQ(2u, result.Notes.size());
  EXPECT_EQ(3u, result.Notes[0].Line);
  EXPECT_EQ("{{< tweet 1 >}}", result.Notes[0].Tag);
  EXPECT_EQ(5u, result.Notes[1].Line);
}

// Openings without their close, and blocks without their end, cost one
// search in all: a quadratic scan would not end within the test's time.
TEST(TagRewrite, HostileRunsStayLinear) {
  std::string liquid, hugo;
  for (int i = 0; i < 100000; ++i) {
    // Each round adds a raw and a highlight with no end anywhere, then two bare openings.
    liquid += "{% raw %}{% highlight x %}{{ {%";
    hugo += "{{< highlight x >}}{{<{{%";
  }
  // Two notes a round are expected, so the bare openings add none.
  EXPECT_EQ(100000u * 2, RewriteLiquid(liquid, 1, Context()).Notes.size());
  EXPECT_EQ(100000u, RewriteShortcodes(hugo, 1, Context()).Notes.size());
}

TEST(LinkFrom, TheTopSeenFromTheTopIsDotSlash) {
  // An empty href would mean the current document, so the top needs a spelling of its own; with a
  // prefix of "../" the link is not empty and nothing is added.
  EXPECT_EQ("./", LinkFrom("", ""));
  EXPECT_EQ("about/", LinkFrom("", "about/"));
  EXPECT_EQ("../", LinkFrom("../", ""));
}

}  // namespace
}  // namespace prsloom
