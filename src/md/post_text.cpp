#include "md/post_text.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "base/html_escape.h"
#include "base/shown_text.h"
#include "base/var_value.h"
#include "md/image_sizes.h"
#include "md/katex_render.h"
#include "md/leftover_tags.h"
#include "md/markdown.h"
#include "md/math_spans.h"
#include "md/md_stop.h"
#include "md/plain_text.h"
#include "md/post_date.h"
#include "md/var_text.h"
#include "text/string_ops.h"

namespace prsloom {

namespace {

constexpr std::string_view Ellipsis = "\xE2\x80\xA6";

// Words a minute of the reading time.
constexpr std::size_t ReadingSpeed = 230;

// What a value costs once escaped and protected, byte by byte of the text.
std::size_t ProtectedSize(std::string_view text) {
  return ProtectValue(EscapeHtml(text, "'")).size();
}

// The summary fits one "name=value" line: a longer first paragraph is cut at
// its last blank that leaves room for an ellipsis.
std::string SummaryValue(std::string_view plain) {
  std::string whole = ProtectValue(EscapeHtml(plain, "'"));
  if (whole.size() <= static_cast<std::size_t>(MaxFieldLen)) return whole;
  const std::size_t room = static_cast<std::size_t>(MaxFieldLen) - Ellipsis.size();
  std::size_t cost = 0, cut = 0, lastStart = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const bool colonEquals = plain[i] == ':' && i + 1 < plain.size() && plain[i + 1] == '=';
    cost += colonEquals ? 5 : ProtectedSize(plain.substr(i, 1));
    if (cost > room) break;
    if (plain[i] == ' ') cut = i;
    if ((static_cast<unsigned char>(plain[i]) & 0xC0) != 0x80) lastStart = i;
  }
  if (cut == 0) cut = lastStart;  // one long word: cut before a whole character
  return ProtectValue(EscapeHtml(plain.substr(0, cut), "'")) + std::string(Ellipsis);
}

std::string FieldValue(const std::string& source, const FrontField& field,
                       const MdOptions& options) {
  std::string value = ProtectValue(options.RawValues ? field.Value : EscapeHtml(field.Value, "'"));
  if (value.size() > static_cast<std::size_t>(MaxFieldLen)) {
    throw MdStop{ShownName(source) + ":" + DecimalText(field.Line) + ": the value of \"" +
                    field.Key + "\" is longer than " + DecimalText(MaxFieldLen) +
                    " bytes once escaped"};
  }
  return value;
}

std::string NamedValue(const Post& post, std::string_view what, const std::string& text) {
  std::string value = ProtectValue(EscapeHtml(text, "'"));
  if (value.size() > static_cast<std::size_t>(MaxFieldLen)) {
    Stop(ShownName(post.Source) + ": the " + std::string(what) + " is longer than " +
         DecimalText(MaxFieldLen) + " bytes once escaped");
  }
  return value;
}

// A link to a neighbour in the list: its page is its slug plus ".html",
// beside this one, and its text the neighbour's title, or its slug.
// With addresses, the href leads from this post's page to the neighbour's.
std::string NeighbourLink(const KeptPost* neighbour, std::string_view rel,
                          const PostPlace* place) {
  if (neighbour == nullptr) return {};
  const std::string slug = neighbour->Slug();
  const std::optional<std::string_view> title = neighbour->Title();
  const std::string href = place != nullptr && neighbour->Place() != nullptr
                               ? RelativeLink(place->Where, neighbour->Place()->Where)
                               : slug + ".html";
  std::string link = "<a rel=\"" + std::string(rel) + "\" href=\"" + EscapeHtml(href, "'") + "\">" +
                     EscapeHtml(title ? *title : slug, "'") + "</a>";
  return ProtectValue(link);
}

// The values that prsloom-md writes for a post beside its front matter's:
// a key of the front matter with one of these names is left out.
bool IsPlaceKey(std::string_view key, const PostPlace* place) {
  if (place == nullptr) return false;
  for (const char* name : {"path", "link", "root"}) {
    if (EqualIgnoringAsciiCase(key, name)) return true;
  }
  return false;
}

// The date values: an ISO date as RFC 3339 and as --date-format says; both
// empty for a post without a date.
void AddDateValues(const Post& post, const MdOptions& options, std::vector<VarLine>& values) {
  PostDate date;
  const bool dated = DateOf(post, "date", date);
  values.push_back({"date_iso", dated ? Rfc3339Text(date) : ""});
  values.push_back({"date_display",
                    dated ? NamedValue(post, "date", DisplayText(date, options.DateFormat)) : ""});
  // When the post was last changed, by Hugo's key or Jekyll's.
  PostDate updated;
  const bool changed = DateOf(post, "lastmod", updated) || DateOf(post, "last_modified_at", updated);
  values.push_back({"updated_iso", changed ? Rfc3339Text(updated) : ""});
  // An Atom entry needs a date: the last change, else the date, else the epoch.
  if (options.FeedContent != MdOptions::FeedMode::None) {
    values.push_back({"feed_updated", changed ? Rfc3339Text(updated)
                                      : dated ? Rfc3339Text(date)
                                              : "1970-01-01T00:00:00Z"});
  }
}

// The value of the line "summary=" among the lines of a variable file.
std::optional<std::string_view> SummaryLineOf(std::string_view lines) {
  constexpr std::string_view Start = "\r\nsummary=";
  const std::size_t at = lines.find(Start);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t from = at + Start.size();
  const std::size_t end = lines.find("\r\n", from);
  if (end == std::string_view::npos) return std::nullopt;
  return lines.substr(from, end - from);
}

}  // namespace

std::string_view SummarySeparatorOf(const Post& post) {
  const FrontField* separator = FindField(post, "excerpt_separator");
  if (separator != nullptr && !separator->Value.empty()) return separator->Value;
  return "<!--more-->";
}

RenderedBody RenderBody(const Post& post, std::string_view body, const MdOptions& options,
                        RenderWorkers& workers, const std::string* pageFolder) {
  const bool withMath = options.Math != MdOptions::MathMode::Off;
  ProtectedMath math;
  if (withMath) math = ProtectMath(body);
  RenderedPost rendered = workers.Render(withMath ? std::string_view(math.Text) : body);
  if (rendered.OverBudget) {
    Stop(ShownName(post.Source) + ": converting it takes more than " +
         DecimalText(options.Markdown.Budget >> 20) + " MiB (see --memory)");
  }
  if (rendered.OverTime) {
    Stop(ShownName(post.Source) + ": converting it takes more than " +
         DecimalText(options.PostSeconds) + " s of CPU time (see --time)");
  }
  if (!rendered.Failure.empty()) {
    Stop(ShownName(post.Source) + ": converting it failed: " + rendered.Failure);
  }
  // The text before the separator, where there is one, is the summary: all of
  // it, not its first paragraph. It is rendered on its own, as Jekyll does.
  if (const std::size_t cut = body.find(SummarySeparatorOf(post)); cut != std::string_view::npos) {
    const RenderedPost before = workers.Render(body.substr(0, cut));
    if (before.OverBudget || before.OverTime || !before.Failure.empty()) {
      Stop(ShownName(post.Source) + ": converting its summary failed");
    }
    rendered.Summary = PlainTextOfHtml(before.Html, 4 * static_cast<std::size_t>(MaxFieldLen));
  }
  std::vector<std::string> warnings;
  for (const LeftoverTag& tag : FindLeftoverTags(body)) {
    warnings.push_back(ShownName(post.Source) + ":" + DecimalText(post.BodyLine + tag.Line - 1) +
                       ": warning: the template tag " + ShownName(tag.Tag) +
                       " stays as text (no template here expands it)");
  }
  if (withMath) {
    MathRenderer render;
    std::vector<char> warned(math.Spans.size());  // each formula is named once
    if (options.Math == MdOptions::MathMode::Katex) {
      render = [&](const MathSpan& span) -> std::optional<std::string> {
        const KatexResult result = RenderTex(span.Tex, span.Display);
        if (result.Ok) return result.Html;
        const std::size_t n = static_cast<std::size_t>(&span - math.Spans.data());
        if (!warned[n]) {
          warned[n] = 1;
          warnings.push_back(ShownName(post.Source) + ":" +
                             DecimalText(post.BodyLine + span.Line - 1) +
                             ": the formula stays as TeX: " + result.Error);
        }
        return std::nullopt;
      };
    }
    rendered.Html = RestoreMathHtml(rendered.Html, math, render);
    rendered.Toc = RestoreMathHtml(rendered.Toc, math, render);
    rendered.Summary = RestoreMathText(rendered.Summary, math);
  }
  if (!options.ImageSizes.empty())
    rendered.Html = AddImageSizes(rendered.Html, ImageSizesFrom(options.ImageSizes), pageFolder);
  std::vector<VarLine> blocks = {{"toc", rendered.Toc}, {"body", rendered.Html}};
  if (options.FeedContent == MdOptions::FeedMode::Full) {
    blocks.push_back({"feed_content", EscapeHtml(rendered.Html, "'")});
  } else if (options.FeedContent == MdOptions::FeedMode::Summary) {
    const FrontField* summary = FindField(post, "summary");
    const std::string_view plain = summary != nullptr ? summary->Value : rendered.Summary;
    blocks.push_back({"feed_content", EscapeHtml("<p>" + EscapeHtml(plain, "'") + "</p>\n", "'")});
  }
  return {SummaryValue(rendered.Summary), rendered.Words, VarBlocksText(blocks),
          std::move(warnings)};
}

CachedBody CacheEntryOf(std::uint64_t key, const RenderedBody& rendered) {
  if (rendered.Blocks.size() > UINT32_MAX) return {};  // no size: never found again
  return {key, HashBytes(rendered.Blocks), HashBytes(rendered.Summary),
          static_cast<std::uint32_t>(rendered.Blocks.size()),
          static_cast<std::uint32_t>(std::min<std::size_t>(rendered.Words, UINT32_MAX))};
}

std::optional<RenderedBody> CachedBodyIn(std::string_view existing, const CachedBody& entry,
                                         bool summaryNeeded) {
  if (entry.BlocksSize == 0 || existing.size() < entry.BlocksSize) return std::nullopt;
  const std::string_view blocks = existing.substr(existing.size() - entry.BlocksSize);
  if (HashBytes(blocks) != entry.BlocksHash) return std::nullopt;
  RenderedBody rendered{{}, entry.Words, std::string(blocks), {}};
  const auto summary = SummaryLineOf(existing.substr(0, existing.size() - blocks.size()));
  if (summary && HashBytes(*summary) == entry.SummaryHash) {
    rendered.Summary = *summary;
  } else if (summaryNeeded) {
    return std::nullopt;
  }
  return rendered;
}

std::string PostText(const Post& post, const RenderedBody& rendered,
                     const std::vector<std::string>& keys, const Neighbours* neighbours,
                     const MdOptions& options, const PostPlace* place) {
  std::vector<VarLine> values;
  values.push_back({"slug", NamedValue(post, "slug", post.Slug)});
  if (place != nullptr) {
    values.push_back({"path", NamedValue(post, "path", place->Where.Path)});
    values.push_back({"link", NamedValue(post, "link", place->Where.Link)});
    values.push_back({"root", NamedValue(post, "root", place->Where.Root)});
  }
  values.push_back({"source", NamedValue(post, "file name", post.Source)});
  const FrontField* summary = FindField(post, "summary");
  values.push_back(
      {"summary", summary ? FieldValue(post.Source, *summary, options) : rendered.Summary});
  if (neighbours != nullptr) {
    values.push_back(
        {"prev", neighbours->Prev ? NamedValue(post, "slug", neighbours->Prev->Slug()) : ""});
    values.push_back(
        {"next", neighbours->Next ? NamedValue(post, "slug", neighbours->Next->Slug()) : ""});
    values.push_back({"prev_link", NeighbourLink(neighbours->Prev, "prev", place)});
    values.push_back({"next_link", NeighbourLink(neighbours->Next, "next", place)});
  }
  values.push_back({"words", std::to_string(rendered.Words)});
  values.push_back(
      {"reading_minutes", std::to_string(std::max<std::size_t>(
                              1, (rendered.Words + ReadingSpeed - 1) / ReadingSpeed))});
  AddDateValues(post, options, values);
  // The keys are in lower case; a post of many keys finds each at once.
  std::unordered_map<std::string_view, const FrontField*> fields;
  fields.reserve(post.Fields.size());
  for (const FrontField& field : post.Fields) fields.emplace(field.Key, &field);
  for (const std::string& key : keys) {
    // Written above, whether the front matter gives them or not.
    if (key == "summary" || key == "slug" || IsPlaceKey(key, place)) continue;
    const auto field = fields.find(key);
    values.push_back(
        {key, field != fields.end() ? FieldValue(post.Source, *field->second, options) : ""});
  }
  return VarFileText(post.Source, values) + rendered.Blocks;
}

void RequireOneLineValues(const Post& post, const MdOptions& options) {
  NamedValue(post, "slug", post.Slug);
  NamedValue(post, "file name", post.Source);
  for (const FrontField& field : post.Fields) FieldValue(post.Source, field, options);
  std::vector<VarLine> dates;
  AddDateValues(post, options, dates);
}

}  // namespace prsloom
