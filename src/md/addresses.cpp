/*
 * Works out where pages, aliases, list pages, terms and feeds are written and how they link to
 * each other. AddressOf and AliasAddressOf build a path from a pattern or a given alias and check
 * it with SafeParts; the other builders put paths together from parts they are handed. All of them
 * finish in AddressOfPath, which derives from the file's Path both the Link that others use and
 * the Root that leads back to the top. RelativeLink then joins the Root of one address to the Link
 * of another, so links need no site address.
 */
#include "md/addresses.h"

#include "md/headings.h"

namespace prsloom {

namespace {

// One step up for each folder in the path: "blog/a/index.html" gives "../../", and a file at the
// top gives an empty string.
std::string RootOf(std::string_view path) {
  std::string root;
  for (const char c : path) {
    if (c == '/') root += "../";
  }
  return root;
}

// Checks each part of `path` between "/": none empty, "." or "..".
bool SafeParts(std::string_view path, std::string& error) {
  std::size_t start = 0;
  // The bound is inclusive so that the empty part after a trailing "/" is seen and refused; an
  // empty path is refused the same way.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") {
      error = "the address \"" + std::string(path) + "\" has an empty, \".\" or \"..\" part";
      return false;
    }
    for (const char c : part) {
      if (static_cast<unsigned char>(c) < 32 || c == '\\' || c == 127) {
        error = "the address \"" + std::string(path) + "\" holds a control byte or \"\\\"";
        return false;
      }
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

// "+" and "#" are spelt out before SlugOf sees them, so that names such as "C", "C++" and "C#"
// differ by words: "C#" is passed on as "C sharp ". Dashes are then dropped at both ends and runs
// of them cut to one. The result can be empty, which AddressOf allows for.
std::string UrlSlugOf(std::string_view name) {
  std::string spelt;
  for (const char c : name) {
    if (c == '+') {
      spelt += " plus ";
    } else if (c == '#') {
      spelt += " sharp ";
    } else if (c == '_') {
      spelt += ' ';
    } else {
      spelt += c;
    }
  }
  std::string slug;
  for (const char c : SlugOf(spelt)) {
    if (c == '-' && (slug.empty() || slug.back() == '-')) continue;
    slug += c;
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug;
}

bool IsPretty(std::string_view pattern) { return !pattern.empty() && pattern.back() == '/'; }

Address AddressOfPath(std::string path, bool pretty) {
  Address address;
  address.Root = RootOf(path);
  address.Link = path;
  if (pretty && (path == "index.html" || path.ends_with("/index.html"))) {
    // 10 is the length of "index.html": "blog/index.html" links as "blog/", and the top page's
    // link becomes empty, which RelativeLink handles.
    address.Link.resize(path.size() - 10);
  }
  address.Path = std::move(path);
  return address;
}

// Fills in the tokens of `pattern`, then tidies the path. "/:year/:slug/" with 2024 and "hi"
// becomes "2024/hi/index.html", linked as "2024/hi/". Returns nothing, with `error` set, when a
// date is missing or a part is refused.
std::optional<Address> AddressOf(std::string_view pattern, const AddressValues& values,
                                 std::string& error) {
  static const struct {
    std::string_view Token;
    const std::string AddressValues::*Value;
    bool Dated;
  } Tokens[] = {{":year", &AddressValues::Year, true},   {":month", &AddressValues::Month, true},
                {":day", &AddressValues::Day, true},     {":slug", &AddressValues::Slug, false},
                {":title", &AddressValues::Title, false}, {":section", &AddressValues::Section, false}};
  std::string path;
  for (std::size_t i = 0; i < pattern.size();) {
    bool matched = false;
    if (pattern[i] == ':') {
      for (const auto& token : Tokens) {
        if (pattern.substr(i, token.Token.size()) != token.Token) continue;
        const std::size_t after = i + token.Token.size();
        // ":slugs" is no token: a letter must not follow.
        if (after < pattern.size() && ((pattern[after] | 0x20) >= 'a' && (pattern[after] | 0x20) <= 'z')) continue;
        std::string value = values.*token.Value;
        // A title that leaves no slug falls back on the page's own Slug.
        if (token.Token == ":title") value = UrlSlugOf(value).empty() ? values.Slug : UrlSlugOf(value);
        // Only date tokens must have a value; the others may be empty, and the slashes around them
        // are closed up below.
        if (token.Dated && value.empty()) {
          error = "the address pattern \"" + std::string(pattern) + "\" needs a date, for " +
                  std::string(token.Token);
          return std::nullopt;
        }
        path += value;
        // Scanning goes on behind the token in the pattern, so a ":" inside an inserted value is
        // not read as another token.
        i = after;
        matched = true;
        break;
      }
    }
    if (!matched) path += pattern[i++];
  }
  while (!path.empty() && path[0] == '/') path.erase(0, 1);
  // Parts left empty by an empty :section close up.
  for (std::size_t at; (at = path.find("//")) != std::string::npos;) path.erase(at, 1);
  const bool pretty = path.empty() || path.back() == '/';
  if (pretty) {
    path += "index.html";
  } else {
    const std::size_t slash = path.rfind('/');
    // Only the last part decides, so a dot in a folder name does not count as an extension:
    // "about" becomes "about.html", while "feed.xml" stays.
    const std::string_view last = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    if (last.find('.') == std::string_view::npos) path += ".html";
  }
  // The check waits until slashes are closed up and the file name is complete, because it would
  // refuse the empty parts that an empty token leaves.
  if (!SafeParts(path, error)) return std::nullopt;
  return AddressOfPath(std::move(path), pretty);
}

// An alias without an extension is taken as a folder, where AddressOf would add ".html": "/old"
// becomes "old/index.html", "/old.html" stays a file and "/" becomes "index.html".
std::optional<Address> AliasAddressOf(std::string_view alias, std::string& error) {
  std::string path(alias);
  while (!path.empty() && path[0] == '/') path.erase(0, 1);
  const std::size_t slash = path.rfind('/');
  const bool folder = path.empty() || path.back() == '/' ||
                      path.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos;
  if (folder) path += path.empty() || path.back() == '/' ? "index.html" : "/index.html";
  if (!SafeParts(path, error)) return std::nullopt;
  return AddressOfPath(std::move(path), folder);
}

// Page 2 of "blog/index.html" is "blog/page/2/index.html" when pretty; page 2 of "blog.html" is
// otherwise "blog-2.html".
Address ListPageAddress(const Address& first, std::size_t number, bool pretty) {
  const std::string k = std::to_string(number);
  if (pretty) {
    const std::string folder =
        first.Path.substr(0, first.Path.size() - (first.Path.ends_with("index.html") ? 10 : 0));
    return AddressOfPath(folder + "page/" + k + "/index.html", true);
  }
  const std::size_t dot = first.Path.rfind('.');
  const std::size_t slash = first.Path.rfind('/');
  // A dot before the last slash belongs to a folder, so "v1.2/list" has no extension and gives
  // "v1.2/list-2.html".
  const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string stem = hasDot ? first.Path.substr(0, dot) : first.Path;
  const std::string extension = hasDot ? first.Path.substr(dot) : ".html";
  return AddressOfPath(stem + "-" + k + extension, false);
}

// Goes by the ending alone: "categories" gives "category", "tags" gives "tag", and "class" stays
// because of its "ss".
std::string SingularOf(std::string_view key) {
  if (key.ends_with("ies") && key.size() > 3)
    return std::string(key.substr(0, key.size() - 3)) + "y";
  if (key.ends_with("s") && !key.ends_with("ss") && key.size() > 1) {
    return std::string(key.substr(0, key.size() - 1));
  }
  return std::string(key);
}

// The pretty form uses the key as a folder, "tags/x/index.html"; the flat form names one term,
// "tag-x.html".
Address TermAddress(std::string_view key, std::string_view slug, bool pretty) {
  if (pretty) return AddressOfPath(std::string(key) + "/" + std::string(slug) + "/index.html", true);
  return AddressOfPath(SingularOf(key) + "-" + std::string(slug) + ".html", false);
}

// Follows the two forms of TermAddress, so that a term's feed lies in the same folder as its page.
// The link keeps "feed.xml", since only "index.html" is cut.
Address TermFeedAddress(std::string_view key, std::string_view slug, bool pretty) {
  if (pretty) return AddressOfPath(std::string(key) + "/" + std::string(slug) + "/feed.xml", true);
  return AddressOfPath(SingularOf(key) + "-" + std::string(slug) + ".xml", false);
}

Address TaxonomyAddress(std::string_view key, bool pretty) {
  if (pretty) return AddressOfPath(std::string(key) + "/index.html", true);
  return AddressOfPath(std::string(key) + ".html", false);
}

std::string RelativeLink(const Address& from, const Address& to) {
  std::string link = from.Root + to.Link;
  // Both halves are empty when a page at the top links to the top page. An empty link would mean
  // the current document, so "./" names the folder instead.
  return link.empty() ? "./" : link;
}

}  // namespace prsloom
