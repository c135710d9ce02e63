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

// The path that the attribute value `src` names below the site's root: its
// character references and %XX escapes undone, the leading "/" taken off;
// "" for an address that is not of the site's root (relative, or with a
// scheme, host, query or fragment).
std::string RootPathOf(std::string_view src) {
  if (src.size() < 2 || src[0] != '/' || src[1] == '/') return std::string();
  std::string path;
  for (size_t at = 1; at < src.size(); ++at) {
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
std::string SizedTag(std::string_view tag, const ImageSizes& sizes, std::string* before) {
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
  const auto found = sizes.find(RootPathOf(src));
  if (found == sizes.end()) return std::string();
  const SizedImage& image = found->second;
  const size_t slash = src.rfind('/');
  const size_t suffixAt = src.rfind('.');
  if (suffixAt == std::string_view::npos || suffixAt < slash) return std::string();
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

std::string AddImageSizes(std::string_view html, const ImageSizes& sizes) {
  if (sizes.empty()) return std::string(html);
  std::string out;
  out.reserve(html.size());
  size_t done = 0;
  for (size_t at; (at = html.find("<img ", done)) != std::string_view::npos;) {
    const size_t end = html.find('>', at);
    if (end == std::string_view::npos) break;
    std::string before;
    const std::string sized = SizedTag(html.substr(at, end + 1 - at), sizes, &before);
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

}  // namespace prsloom
