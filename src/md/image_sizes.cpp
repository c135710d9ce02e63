#include "md/image_sizes.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace prsloom {
namespace {

constexpr std::string_view ListHead = "prsloom-site images 1 ";

std::vector<std::string_view> Split(std::string_view text, char by) {
  std::vector<std::string_view> parts;
  for (size_t end; (end = text.find(by)) != std::string_view::npos; text.remove_prefix(end + 1))
    parts.push_back(text.substr(0, end));
  parts.push_back(text);
  return parts;
}

bool ReadWhole(std::string_view text, int* number) {
  if (text.empty() || text.size() > 9) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  *number = value;
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `text` with its character references and %XX escapes undone, or "" for an
// address with a query or fragment, or a reference of another kind.
std::string DecodedPath(std::string_view src) {
  std::string path;
  for (size_t at = 0; at < src.size(); ++at) {
    const char c = src[at];
    if (c == '?' || c == '#') return std::string();
    if (c == '&') {
      static constexpr std::pair<std::string_view, char> References[] = {
          {"&amp;", '&'}, {"&#x27;", '\''}, {"&#39;", '\''}, {"&quot;", '"'}};
      bool known = false;
      for (const auto& [reference, byte] : References) {
        if (src.substr(at, reference.size()) == reference) {
          path += byte;
          at += reference.size() - 1;
          known = true;
          break;
        }
      }
      if (!known) return std::string();
    } else if (c == '%' && at + 2 < src.size() && HexValue(src[at + 1]) >= 0 &&
               HexValue(src[at + 2]) >= 0) {
      path += static_cast<char>(HexValue(src[at + 1]) * 16 + HexValue(src[at + 2]));
      at += 2;
    } else {
      path += c;
    }
  }
  return path;
}

// `path` with its "." and ".." steps taken, or "" when a ".." climbs above
// the top or nothing is left of it.
std::string StepsTaken(std::string_view path) {
  std::vector<std::string_view> kept;
  for (std::string_view step : Split(path, '/')) {
    if (step == "." || step.empty()) continue;
    if (step == "..") {
      if (kept.empty()) return std::string();
      kept.pop_back();
      continue;
    }
    kept.push_back(step);
  }
  std::string joined;
  for (std::string_view step : kept) joined.append(joined.empty() ? "" : "/").append(step);
  return path.ends_with('/') ? std::string() : joined;
}

// The path that the attribute value `src` names below the site's root: its
// character references and %XX escapes undone, the leading "/" taken off, or
// with `pageFolder` (the folder of the page below the root, "" or ending in
// "/") a relative address taken from there; "" for an address that is not of
// the site's root (with a scheme, host, query or fragment, or relative
// without a folder).
std::string RootPathOf(std::string_view src, const std::string* pageFolder) {
  if (src.empty() || src.substr(0, 2) == "//") return std::string();
  if (src[0] == '/') return src.size() < 2 ? std::string() : StepsTaken(DecodedPath(src.substr(1)));
  const size_t colon = src.find(':');
  if (pageFolder == nullptr || (colon != std::string_view::npos && colon < src.find('/')))
    return std::string();
  const std::string path = DecodedPath(src);
  return path.empty() ? std::string() : StepsTaken(*pageFolder + path);
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower;
}

// The address of a copy: `src` with "-WIDTHw" before its ending, and the
// ending ".webp" for the WebP.
std::string CopyAddress(std::string_view src, size_t suffixAt, int width, bool webp) {
  return std::string(src.substr(0, suffixAt)) + "-" + std::to_string(width) + "w" +
         (webp ? std::string(".webp") : std::string(src.substr(suffixAt)));
}

// The image tag `tag` (from "<img " to ">") with its copies, or "" to keep it.
std::string SizedTag(std::string_view tag, const ImageSizes& sizes, const std::string* pageFolder,
                     std::string* before) {
  constexpr std::string_view Start = "<img src=\"";
  if (tag.substr(0, Start.size()) != Start) return std::string();
  const size_t srcEnd = tag.find('"', Start.size());
  if (srcEnd == std::string_view::npos) return std::string();
  if (tag.find(" srcset=") != std::string_view::npos ||
      tag.find(" width=") != std::string_view::npos)
    return std::string();
  // A ">" inside a quoted value (raw HTML may hold one) cut the tag short.
  if (std::count(tag.begin(), tag.end(), '"') % 2 != 0) return std::string();
  const std::string_view src = tag.substr(Start.size(), srcEnd - Start.size());
  const auto found = sizes.find(RootPathOf(src, pageFolder));
  if (found == sizes.end()) return std::string();
  const SizedImage& image = found->second;
  const size_t slash = src.rfind('/');
  const size_t suffixAt = src.rfind('.');
  if (suffixAt == std::string_view::npos || (slash != std::string_view::npos && suffixAt < slash))
    return std::string();
  const bool webp = Lower(src.substr(suffixAt)) == ".webp";
  const std::string full = std::to_string(image.Width);
  std::string own;    // the srcset in the source's format
  std::string webps;  // the srcset of the WebP copies
  for (const auto& [width, height] : image.Copies) {
    const std::string w = " " + std::to_string(width) + "w, ";
    own += CopyAddress(src, suffixAt, width, false) + w;
    webps += CopyAddress(src, suffixAt, width, true) + w;
  }
  own += std::string(src) + " " + full + "w";
  webps += CopyAddress(src, suffixAt, image.Width, true) + " " + full + "w";
  const std::string sizesAttr = "(max-width: " + full + "px) 100vw, " + full + "px";
  if (!webp)
    *before = "<picture><source type=\"image/webp\" srcset=\"" + webps + "\" sizes=\"" + sizesAttr +
              "\">";
  const size_t close =
      tag.size() >= 3 && tag.substr(tag.size() - 3) == " />" ? tag.size() - 3 : tag.size() - 1;
  return std::string(tag.substr(0, close)) + " srcset=\"" + own + "\" sizes=\"" + sizesAttr +
         "\" width=\"" + full + "\" height=\"" + std::to_string(image.Height) +
         "\" loading=\"lazy\"" + std::string(tag.substr(close)) + (webp ? "" : "</picture>");
}

}  // namespace

ImageSizes ReadImageSizes(std::string_view list) {
  ImageSizes sizes;
  std::vector<std::string_view> lines = Split(list, '\n');
  if (lines[0].substr(0, ListHead.size()) != ListHead) return sizes;
  for (size_t at = 1; at < lines.size(); ++at) {
    const std::vector<std::string_view> fields = Split(lines[at], '\t');
    SizedImage image;
    if (fields.size() != 6 || fields[0].empty() || !ReadWhole(fields[3], &image.Width) ||
        !ReadWhole(fields[4], &image.Height) || image.Width == 0 || image.Height == 0)
      continue;
    bool good = true;
    if (!fields[5].empty()) {
      for (std::string_view copy : Split(fields[5], ',')) {
        const size_t x = copy.find('x');
        int width = 0, height = 0;
        good = good && x != std::string_view::npos && ReadWhole(copy.substr(0, x), &width) &&
               ReadWhole(copy.substr(x + 1), &height);
        image.Copies.emplace_back(width, height);
      }
    }
    if (good) sizes[std::string(fields[0])] = std::move(image);
  }
  return sizes;
}

const ImageSizes& ImageSizesFrom(const std::string& name) {
  static std::map<std::string, ImageSizes> read;
  auto found = read.find(name);
  if (found != read.end()) return found->second;
  std::ifstream file(name, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return read[name] = ReadImageSizes(bytes);
}

std::string ImageSizesText(const ImageSizes& sizes) {
  std::string text;
  for (const auto& [path, image] : sizes) {
    text += path + "\t" + std::to_string(image.Width) + "x" + std::to_string(image.Height);
    for (const auto& [width, height] : image.Copies)
      text += " " + std::to_string(width) + "x" + std::to_string(height);
    text += "\n";
  }
  return text;
}

std::string AddImageSizes(std::string_view html, const ImageSizes& sizes,
                          const std::string* pageFolder) {
  if (sizes.empty()) return std::string(html);
  std::string out;
  out.reserve(html.size());
  size_t done = 0;
  for (size_t at; (at = html.find("<img ", done)) != std::string_view::npos;) {
    const size_t end = html.find('>', at);
    if (end == std::string_view::npos) break;
    std::string before;
    const std::string sized = SizedTag(html.substr(at, end + 1 - at), sizes, pageFolder, &before);
    out.append(html.substr(done, at - done));
    if (sized.empty()) {
      out.append(html.substr(at, end + 1 - at));
    } else {
      out += before;
      out += sized;
    }
    done = end + 1;
  }
  out.append(html.substr(done));
  return out;
}

namespace {

// `path` with its "." steps and empty steps gone and each ".." taken where a
// step before it can go; a first "/" is kept.
std::string Lexical(std::string_view path) {
  std::vector<std::string_view> kept;
  for (std::string_view step : Split(path, '/')) {
    if (step == "." || step.empty()) continue;
    if (step == ".." && !kept.empty() && kept.back() != "..") {
      kept.pop_back();
      continue;
    }
    kept.push_back(step);
  }
  std::string joined = !path.empty() && path[0] == '/' ? "/" : "";
  for (size_t at = 0; at < kept.size(); ++at) joined.append(at == 0 ? "" : "/").append(kept[at]);
  return joined;
}

}  // namespace

bool PageFolderBelow(const std::string& listName, const std::string& pagesDir,
                     const std::string& pagePath, std::string* folder) {
  const size_t slash = listName.rfind('/');
  const std::string top = Lexical(slash == std::string::npos ? "" : listName.substr(0, slash));
  const std::string page = Lexical(pagesDir.empty() ? pagePath : pagesDir + "/" + pagePath);
  std::string below = page;
  if (!top.empty() && top != "/") {
    if (page.size() <= top.size() || page.compare(0, top.size(), top) != 0 ||
        page[top.size()] != '/')
      return false;
    below = page.substr(top.size() + 1);
  } else if (top == "/") {
    if (page.empty() || page[0] != '/') return false;
    below = page.substr(1);
  } else if ((!page.empty() && page[0] == '/') || page.substr(0, 3) == "../" || page == "..") {
    return false;
  }
  const size_t end = below.rfind('/');
  *folder = end == std::string::npos ? std::string() : below.substr(0, end + 1);
  return true;
}

}  // namespace prsloom
