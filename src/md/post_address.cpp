#include "md/post_address.h"

#include "base/shown_text.h"
#include "md/front_matter.h"
#include "md/post_date.h"
#include "text/console.h"
#include "text/string_ops.h"

namespace prsloom {

namespace {

// Months and days, from 1 to 31.
std::string TwoDigits(int n) {
  return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

// The folder that holds the post's file, as its last part: "posts".
std::string SectionOf(const std::string& source) {
  const std::size_t slash = source.rfind('/');
  if (slash == std::string::npos || slash == 0) return {};
  const std::size_t before = source.rfind('/', slash - 1);
  const std::string section = source.substr(before == std::string::npos ? 0 : before + 1,
                                            slash - (before == std::string::npos ? 0 : before + 1));
  return section == "." || section == ".." ? std::string() : section;
}

}  // namespace

PostPlace PlaceOfPost(const Post& post, const MdOptions& options) {
  AddressValues values;
  values.Slug = post.Slug;
  values.Section = SectionOf(post.Source);
  if (const FrontField* title = FindField(post, "title")) values.Title = title->Value;
  const FrontField* date = FindField(post, "date");
  PostDate parsed;
  if (date != nullptr && !date->Value.empty() && ParsePostDate(date->Value, parsed)) {
    values.Year = TwoDigits(parsed.Year / 100) + TwoDigits(parsed.Year % 100);
    values.Month = TwoDigits(parsed.Month);
    values.Day = TwoDigits(parsed.Day);
  }
  // Without a date in the front matter, the one of a YYYY-MM-DD-slug file name.
  if (values.Year.empty()) {
    const std::size_t slash = post.Source.rfind('/');
    const std::string name = post.Source.substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.size() > 11 && name[10] == '-' && ParsePostDate(name.substr(0, 10), parsed)) {
      values.Year = name.substr(0, 4);
      values.Month = name.substr(5, 2);
      values.Day = name.substr(8, 2);
    }
  }
  const FrontField* own = FindField(post, "permalink");
  if (own == nullptr || own->Value.empty()) own = FindField(post, "url");
  const bool hasOwn = own != nullptr && !own->Value.empty();
  std::string pattern =
      hasOwn ? own->Value : options.Permalink.empty() ? ":slug.html" : options.Permalink;
  // A page kept out of the lists ("list: false", an about page) has no date
  // to place it by: it goes by its slug, in the pattern's style.
  if (!hasOwn && !post.Listed && values.Year.empty()) {
    pattern = IsPretty(pattern) ? "/:slug/" : ":slug.html";
  }
  // The run writes these three itself: a post's own is named, not used.
  for (const char* key : {"path", "link", "root"}) {
    if (const FrontField* field = FindField(post, key)) {
      WriteErr("prsloom-md: " + ShownName(post.Source) + ":" + DecimalText(field->Line) +
               ": warning: \"" + field->Key +
               "\" is written by prsloom-md for the page's address: this value is left out");
    }
  }
  PostPlace place;
  std::string error;
  std::optional<Address> where = AddressOf(pattern, values, error);
  if (!where) {
    if (hasOwn) StopAtField(post, *own, error);
    Stop(ShownName(post.Source) + ": " + error + " (see --permalink)");
  }
  place.Where = std::move(*where);
  for (const char* key : {"aliases", "redirect_from"}) {
    const FrontField* field = FindField(post, key);
    if (field == nullptr) continue;
    for (const std::string& alias : ItemsOf(*field)) {
      std::optional<Address> old = AliasAddressOf(alias, error);
      if (!old) StopAtField(post, *field, error);
      place.Aliases.push_back(std::move(*old));
    }
  }
  return place;
}

}  // namespace prsloom
