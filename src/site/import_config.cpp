/*
 * Reads the parsed settings of a Jekyll or Hugo site into one SourceSite, so that the import can
 * treat both alike. JekyllSite and HugoSite look settings up through Member and MemberText, which
 * turn a missing or oddly shaped one into null or "" and not into an error. Settings with no
 * counterpart leave a note in the result. The Permalink filled in here is the pattern that the
 * address functions work on.
 */
#include "site/import_config.h"

#include "base/ascii_text.h"

namespace prsloom {
namespace {

// An author written as a name or as a map with a name.
std::string AuthorOf(const DocNode* author) {
  // A list gives its first author, by the same rules. Null is allowed, so the result of Member can
  // be passed straight in.
  if (author == nullptr) return std::string();
  if (author->Type == DocNode::Kind::Scalar) return author->Text;
  if (author->Type == DocNode::Kind::Map) return MemberText(*author, "name");
  if (author->Type == DocNode::Kind::List && !author->Items.empty())
    return AuthorOf(&author->Items[0]);
  return std::string();
}

// Splits "https://host/path/" into the scheme and host and the path without
// its final "/".
void SplitAddress(std::string_view address, std::string* site, std::string* base) {
  const size_t scheme = address.find("://");
  const size_t path = address.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
  *site = std::string(address.substr(0, path));
  std::string rest =
      path == std::string_view::npos ? std::string() : std::string(address.substr(path));
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  *base = rest;
}

// Jekyll's named styles spelt out as patterns, with "date" for a missing setting. Other text is
// taken for a pattern itself, so the result is never empty.
std::string JekyllPattern(const std::string& style) {
  if (style.empty() || style == "date") return "/:categories/:year/:month/:day/:title:output_ext";
  if (style == "pretty") return "/:categories/:year/:month/:day/:title/";
  if (style == "ordinal") return "/:categories/:year/:y_day/:title:output_ext";
  if (style == "weekdate") return "/:categories/:year/W:week/:short_day/:title:output_ext";
  if (style == "none") return "/:categories/:title:output_ext";
  return style;
}

// Goes by the presence of a key, whatever its value, so an empty setting is noted too.
void NoteUnused(const DocNode& config, std::initializer_list<std::string_view> keys,
                SourceSite* site) {
  for (std::string_view key : keys)
    if (Member(config, key) != nullptr)
      site->Notes.push_back("the setting \"" + std::string(key) + "\" does not come over");
}

}  // namespace

// Case is ignored, so "baseURL" also finds "baseurl"; of several matches the first wins. The
// pointer leads into `node` and is good only as long as that lives unchanged.
const DocNode* Member(const DocNode& node, std::string_view key) {
  if (node.Type != DocNode::Kind::Map) return nullptr;
  for (const auto& member : node.Members)
    if (EqualIgnoringAsciiCase(member.first, key)) return &member.second;
  return nullptr;
}

// Gives "" for a missing member, a list or a map as well as for an empty text; use Member where
// the difference matters.
std::string MemberText(const DocNode& node, std::string_view key) {
  const DocNode* member = Member(node, key);
  return member != nullptr && member->Type == DocNode::Kind::Scalar ? member->Text : std::string();
}

// Anything else is false, the "" of a missing setting included.
bool IsTrue(std::string_view text) {
  return EqualIgnoringAsciiCase(text, "true") || EqualIgnoringAsciiCase(text, "yes") || EqualIgnoringAsciiCase(text, "on");
}

SourceSite JekyllSite(const DocNode& config) {
  SourceSite site;
  site.Kind = SourceKind::Jekyll;
  site.Title = MemberText(config, "title");
  site.Description = MemberText(config, "description");
  if (site.Description.empty()) site.Description = MemberText(config, "tagline");
  site.Author = AuthorOf(Member(config, "author"));
  // Jekyll keeps the path in baseurl, so a path within url is dropped.
  std::string ignored;
  SplitAddress(MemberText(config, "url"), &site.SiteUrl, &ignored);
  std::string base = MemberText(config, "baseurl");
  while (!base.empty() && base.back() == '/') base.pop_back();
  // BasePath is either empty or starts with "/" and does not end with one: "blog/" becomes
  // "/blog", and "/" becomes "".
  if (!base.empty() && base.front() != '/') base.insert(0, "/");
  site.BasePath = base;
  site.Permalink = JekyllPattern(MemberText(config, "permalink"));
  site.Taxonomies = {"tags"};
  site.Future = IsTrue(MemberText(config, "future"));
  site.Paginate = MemberText(config, "paginate");
  site.ExcerptSeparator = MemberText(config, "excerpt_separator");
  const std::string pages = MemberText(config, "paginate_path");
  // Noted only for a site that splits its index into pages; the old place is Jekyll's default when
  // no paginate_path is set.
  if (!site.Paginate.empty())
    site.Notes.push_back("the pages of the index are at page/2/ (or index-2.html), not at " +
                         (pages.empty() ? std::string("/page:num/") : pages));
  NoteUnused(config, {"theme", "remote_theme", "collections", "defaults", "timezone"}, &site);
  return site;
}

SourceSite HugoSite(const DocNode& config) {
  SourceSite site;
  site.Kind = SourceKind::Hugo;
  // Takes the place of a missing "params", so that the lookups below need no test for null. It has
  // to outlive `params`, which may refer to it.
  const DocNode empty;
  const DocNode* found = Member(config, "params");
  const DocNode& params = found != nullptr ? *found : empty;
  site.Title = MemberText(config, "title");
  site.Description = MemberText(params, "description");
  if (site.Description.empty()) site.Description = MemberText(params, "subtitle");
  site.Author = AuthorOf(Member(params, "author"));
  // The author in params goes first, and the one at the top level is used only when that gives
  // nothing.
  if (site.Author.empty()) site.Author = AuthorOf(Member(config, "author"));
  SplitAddress(MemberText(config, "baseURL"), &site.SiteUrl, &site.BasePath);
  const DocNode* sections = Member(params, "mainSections");
  if (sections == nullptr) sections = Member(config, "mainSections");
  // Of several main sections only the first is kept. This has to come before the permalinks, which
  // are looked up by the section's name.
  if (sections != nullptr && sections->Type == DocNode::Kind::List && !sections->Items.empty())
    site.MainSection = sections->Items[0].Text;
  else if (sections != nullptr && sections->Type == DocNode::Kind::Scalar)
    site.MainSection = sections->Text;
  site.MainSectionSet = sections != nullptr && !site.MainSection.empty();
  site.Future = IsTrue(MemberText(config, "buildFuture"));
  site.UglyUrls = IsTrue(MemberText(config, "uglyURLs"));
  const DocNode* taxonomies = Member(config, "taxonomies");
  // Without the table Hugo has these two taxonomies. A table replaces them entirely, and its
  // values are taken, not its keys: tag = "tags" gives "tags".
  if (taxonomies == nullptr) {
    site.Taxonomies = {"tags", "categories"};
  } else {
    for (const auto& member : taxonomies->Members)
      if (member.second.Type == DocNode::Kind::Scalar && !member.second.Text.empty())
        site.Taxonomies.push_back(member.second.Text);
  }
  const DocNode* permalinks = Member(config, "permalinks");
  if (permalinks != nullptr) {
    // The newer form keeps the patterns of pages in a "page" table.
    const DocNode* pages = Member(*permalinks, "page");
    // From here on the inner table takes the place of the outer one, both for the list of patterns
    // and for the main section's own.
    if (pages != nullptr && pages->Type == DocNode::Kind::Map) permalinks = pages;
    for (const auto& member : permalinks->Members)
      if (member.second.Type == DocNode::Kind::Scalar)
        site.SectionPatterns.emplace_back(member.first, member.second.Text);
    // Stays empty when the main section has no pattern, which the address functions take as Hugo's
    // default.
    site.Permalink = MemberText(*permalinks, site.MainSection);
  }
  site.Paginate = MemberText(config, "paginate");
  const DocNode* pagination = Member(config, "pagination");
  // A "pagination" table goes before the plain "paginate" setting.
  if (pagination != nullptr) site.Paginate = MemberText(*pagination, "pagerSize");
  NoteUnused(config, {"theme", "languages", "menu", "menus"}, &site);
  return site;
}

}  // namespace prsloom
