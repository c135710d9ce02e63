/*
 * Turns the facts of a post into addresses by filling the ":name" tokens of a pattern. Substitute
 * does the filling and Tidy then removes the slashes that empty values leave behind. JekyllAddress
 * and HugoAddress give the old address, while BlogPattern translates the source's pattern into the
 * four tokens that BlogAddress fills: :year, :month, :day and :slug. A token added to one of these
 * two has to be added to the other. FileOfAddress settles which file an address means, and
 * RootPrefixOf counts its folders.
 */
#include "site/import_address.h"

#include <utility>

namespace prsloom {
namespace {

using Tokens = std::vector<std::pair<std::string, std::string>>;

// No digits, so ":year2" is the token ":year" followed by a plain "2".
bool TokenByte(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// Each ":name" of `pattern` that `tokens` holds replaced by its value; the
// names of the others, when `unknown` is given, added to it.
std::string Substitute(std::string_view pattern, const Tokens& tokens,
                       std::vector<std::string>* unknown) {
  // One pass from left to right; values put in are not searched again. BlogPattern relies on this
  // when it replaces ":title" by ":slug", itself a token.
  std::string out;
  for (size_t at = 0; at < pattern.size();) {
    // A ":" without a name behind it is plain text.
    if (pattern[at] != ':' || at + 1 >= pattern.size() || !TokenByte(pattern[at + 1])) {
      out += pattern[at++];
      continue;
    }
    // Takes the longest name, so ":slugorfilename" is not read as ":slug" with text after it.
    size_t end = at + 1;
    while (end < pattern.size() && TokenByte(pattern[end])) ++end;
    const std::string_view name = pattern.substr(at, end - at);
    bool found = false;
    for (const auto& token : tokens) {
      if (token.first == name) {
        out += token.second;
        found = true;
        break;
      }
    }
    // An unknown token stays in the result as written. Callers that pass no `unknown` get no other
    // sign of it.
    if (!found) {
      if (unknown != nullptr) unknown->emplace_back(name);
      out += name;
    }
    at = end;
  }
  return out;
}

// Doubled slashes made single and a leading one dropped.
std::string Tidy(std::string path) {
  // "//2025//bees/" becomes "2025/bees/". A final "/" is kept, as it tells a folder from a file.
  std::string out;
  for (char c : path) {
    if (c == '/' && (out.empty() || out.back() == '/')) continue;
    out += c;
  }
  return out;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

// "07" becomes "7"; "10" and an empty field stay as they are.
std::string NoLeadingZero(const std::string& number) {
  return number.size() == 2 && number[0] == '0' ? number.substr(1) : number;
}

// Three digits, or "" when a part of the date is missing or the month is out of range. The parts
// have to be digits, as std::stoi throws on other text.
std::string DayOfYear(const PostFacts& facts) {
  if (facts.Year.size() != 4 || facts.Month.size() != 2 || facts.Day.size() != 2)
    return std::string();
  const int year = std::stoi(facts.Year), month = std::stoi(facts.Month),
            day = std::stoi(facts.Day);
  static const int Before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  if (month < 1 || month > 12) return std::string();
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // March 1 of 2024 is 59 + 1 + 1 = 61, written "061"; the leap day counts only from March on.
  const int number = Before[month - 1] + day + (leap && month > 2 ? 1 : 0);
  std::string text = std::to_string(number);
  // The min keeps the unsigned subtraction from wrapping round.
  return std::string(3 - std::min<size_t>(3, text.size()), '0') + text;
}

std::string Slug(const PostFacts& facts) {
  return facts.SlugKey.empty() ? facts.FileSlug : facts.SlugKey;
}

// A title as Hugo puts it in an address: blanks become "-", ASCII letters are
// lowered, letters, digits, bytes beyond ASCII and . _ - # + ~ stay, the rest goes.
std::string HugoUrlize(std::string_view title) {
  std::string out;
  // Set while in a run of blanks, so that the run gives one "-". A dropped byte ends the run:
  // "Bees & Wasps!" becomes "bees--wasps", with two.
  bool blank = false;
  for (char c : title) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!blank) out += '-';
      blank = true;
      continue;
    }
    blank = false;
    if (c >= 'A' && c <= 'Z')
      out += static_cast<char>(c + 32);
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || byte >= 0x80 ||
             std::string_view("._-#+~").find(c) != std::string_view::npos)
      out += c;
  }
  while (!out.empty() && out.front() == '-') out.erase(0, 1);
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

}  // namespace

std::string AddressSlug(std::string_view name) {
  std::string slug;
  // A gap is only remembered here and written ahead of the next kept byte, so none can stand at
  // the end. "Bees & Wasps!" becomes "bees-wasps"; a name with nothing to keep gives "".
  bool gap = false;
  for (char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    const bool kept = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || byte >= 0x80;
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c + 32);
    } else if (!kept) {
      gap = true;
      continue;
    }
    if (gap && !slug.empty()) slug += '-';
    gap = false;
    slug += c;
  }
  return slug;
}

// With the category Garden, the date 2025-01-29 and the slug bees,
// "/:categories/:year/:month/:day/:title:output_ext" gives "garden/2025/01/29/bees.html". Without
// categories, Tidy closes the gap and the address starts at the year.
std::string JekyllAddress(std::string_view pattern, const PostFacts& facts) {
  std::string categories;
  for (const std::string& category : facts.Categories) {
    if (!categories.empty()) categories += '/';
    categories += Lower(category);
  }
  const std::string shortYear = facts.Year.size() == 4 ? facts.Year.substr(2) : facts.Year;
  // :title is the slug as it stands, :slug the same one passed through AddressSlug.
  const Tokens tokens = {{":year", facts.Year},
                         {":month", facts.Month},
                         {":day", facts.Day},
                         {":i_month", NoLeadingZero(facts.Month)},
                         {":i_day", NoLeadingZero(facts.Day)},
                         {":short_year", shortYear},
                         {":y_day", DayOfYear(facts)},
                         {":title", Slug(facts)},
                         {":slug", AddressSlug(Slug(facts))},
                         {":categories", categories},
                         {":output_ext", ".html"}};
  return Tidy(Substitute(pattern, tokens, nullptr));
}

std::string HugoAddress(std::string_view pattern, const PostFacts& facts, const SourceSite& site) {
  // The default address uses the file name, never the title: Bees.md in posts/2020 goes to
  // "posts/2020/bees/", or "posts/2020/bees.html" with UglyUrls.
  const std::string own = facts.SlugKey.empty() ? facts.FileSlug : facts.SlugKey;
  if (pattern.empty())
    return Lower(Tidy(facts.Folder + "/" + own + (site.UglyUrls ? ".html" : "/")));
  // The first part of the folder; a folder without "/" is taken whole.
  const std::string section = facts.Folder.substr(0, facts.Folder.find('/'));
  // Without a slug of its own, a post gets its title for :slug but its file name for
  // :slugorfilename.
  const Tokens tokens = {{":year", facts.Year},
                         {":month", facts.Month},
                         {":day", facts.Day},
                         {":yearday", DayOfYear(facts)},
                         {":section", section},
                         {":sections", facts.Folder},
                         {":title", HugoUrlize(facts.Title)},
                         {":slug", facts.SlugKey.empty() ? HugoUrlize(facts.Title) : facts.SlugKey},
                         {":slugorfilename", own},
                         {":filename", facts.FileSlug},
                         {":contentbasename", facts.FileSlug}};
  return Lower(Tidy(Substitute(pattern, tokens, nullptr)));
}

// `*why` is written only when the fallback replaces a pattern with unknown tokens; otherwise it is
// left alone.
std::string BlogPattern(const SourceSite& site, std::string* why) {
  std::vector<std::string> unknown;
  std::string pattern, fallback;
  if (site.Kind == SourceKind::Jekyll) {
    fallback = "/:year/:month/:day/:slug.html";
    // The default "/:categories/:year/:month/:day/:title:output_ext" turns into
    // "//:year/:month/:day/:slug.html", and Tidy below makes that one slash. Tokens not listed
    // here, such as :y_day, lead to the fallback.
    pattern = Substitute(site.Permalink,
                         {{":year", ":year"},
                          {":month", ":month"},
                          {":day", ":day"},
                          {":title", ":slug"},
                          {":slug", ":slug"},
                          {":categories", ""},
                          {":output_ext", ".html"}},
                         &unknown);
  } else {
    // For Hugo the fallback is the main section's folder and not the date: "/posts/:slug/" for a
    // section named posts.
    const std::string folder = "/" + site.MainSection + "/:slug";
    fallback = folder + (site.UglyUrls ? ".html" : "/");
    pattern = site.Permalink.empty() ? fallback
                                     : Substitute(site.Permalink,
                                                  {{":year", ":year"},
                                                   {":month", ":month"},
                                                   {":day", ":day"},
                                                   {":section", site.MainSection},
                                                   {":sections", site.MainSection},
                                                   {":title", ":slug"},
                                                   {":slug", ":slug"},
                                                   {":slugorfilename", ":slug"},
                                                   {":filename", ":slug"},
                                                   {":contentbasename", ":slug"}},
                                                  &unknown);
  }
  if (!unknown.empty()) {
    *why = "the address pattern \"" + site.Permalink + "\" holds " + unknown[0] +
           ", which the blog has no counterpart for: posts go to " + fallback +
           ", with a redirect from each old address";
    return fallback;
  }
  // Tidy drops the leading slash, so exactly one is put back, whether or not the source's pattern
  // had it.
  return "/" + Tidy(pattern);
}

std::string BlogAddress(std::string_view pattern, const PostFacts& facts) {
  const Tokens tokens = {
      {":year", facts.Year}, {":month", facts.Month}, {":day", facts.Day}, {":slug", Slug(facts)}};
  std::string address = Tidy(Substitute(pattern, tokens, nullptr));
  // A folder address stays as it is; others get their file's name, so "/:year/:slug" gives
  // "2025/bees.html".
  if (address.empty() || address.back() == '/') return address;
  return FileOfAddress(address);
}

std::string FileOfAddress(std::string_view address) {
  std::string file(address);
  while (!file.empty() && file.front() == '/') file.erase(0, 1);
  // The top of the site, "" or "/", is "index.html".
  if (file.empty() || file.back() == '/') return file + "index.html";
  const size_t slash = file.rfind('/');
  // Only the last part is searched for a ".", so a folder such as "v1.2" does not stop "v1.2/bees"
  // from getting its ending.
  if (file.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos)
    file += ".html";
  return file;
}

// Counts the slashes of the file and not of the address, since a leading one must not count:
// "/posts/bees/" is posts/bees/index.html and gives "../../", while "bees" gives "".
std::string RootPrefixOf(std::string_view address) {
  std::string root;
  for (char c : FileOfAddress(address))
    if (c == '/') root += "../";
  return root;
}

}  // namespace prsloom
