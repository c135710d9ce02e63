// Paths are worked on as addresses ("/sub/page.html", always with a first
// "/") until the end, where they are decoded, so that "%2F" stays one name.
#include "site/link_target.h"

#include <vector>

namespace prsloom {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool EqualsAscii(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (Lower(text[i]) != lower[i]) return false;
  return true;
}

bool IsDot(std::string_view step) { return step == "." || EqualsAscii(step, "%2e"); }

bool IsDotDot(std::string_view step) {
  return step == ".." || EqualsAscii(step, ".%2e") || EqualsAscii(step, "%2e.") ||
         EqualsAscii(step, "%2e%2e");
}

// Drops what a browser drops: C0 controls and spaces around the address, and
// tabs and line ends anywhere in it.
std::string Cleaned(std::string_view link) {
  while (!link.empty() && static_cast<unsigned char>(link.front()) <= 0x20) link.remove_prefix(1);
  while (!link.empty() && static_cast<unsigned char>(link.back()) <= 0x20) link.remove_suffix(1);
  std::string cleaned;
  for (char c : link)
    if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
  return cleaned;
}

// True for an address that starts with a scheme ("https:", "mailto:", "c:").
bool HasScheme(std::string_view link) {
  for (size_t i = 0; i < link.size(); ++i) {
    const char c = link[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (c == ':') return i > 0;
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
      return false;
  }
  return false;
}

// The steps of `path` ("/a/./b/../c") with dots resolved ("/a/c"); sets
// `*climbs` when a ".." finds no step to take back.
std::string WithoutDots(std::string_view path, bool* climbs) {
  std::vector<std::string_view> steps;
  bool folder = false;
  size_t at = 1;  // past the first "/"
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view step = path.substr(at, end - at);
    const bool last = end == path.size();
    folder = false;
    if (IsDotDot(step)) {
      if (steps.empty())
        *climbs = true;
      else
        steps.pop_back();
      folder = true;
    } else if (IsDot(step)) {
      folder = true;
    } else {
      steps.push_back(step);
    }
    if (last) break;
    at = end + 1;
  }
  std::string resolved;
  for (std::string_view step : steps) resolved.append("/").append(step);
  if (resolved.empty() || folder) resolved += '/';
  return resolved;
}

// `link` with "\\" as "/" before its query or fragment, as a browser reads an
// address of the web (http, https and the other special schemes) or one
// that starts with its host.
std::string WebSlashes(const std::string& link) {
  std::string scheme;
  for (char c : link.substr(0, link.find(':'))) scheme += Lower(c);
  const bool special = scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
                       scheme == "ftp" || scheme == "file";
  const bool hostFirst = link.size() >= 2 && (link[0] == '/' || link[0] == '\\') &&
                         (link[1] == '/' || link[1] == '\\');
  if (!special && !hostFirst) return link;
  std::string slashed = link;
  for (size_t i = 0; i < slashed.size() && slashed[i] != '?' && slashed[i] != '#'; ++i)
    if (slashed[i] == '\\') slashed[i] = '/';
  return slashed;
}

struct Parts {
  std::string Path;
  bool HasQuery = false;
  bool HasFragment = false;
  std::string Fragment;
};

Parts Split(std::string link) {
  Parts parts;
  const size_t hash = link.find('#');
  if (hash != std::string::npos) {
    parts.HasFragment = true;
    parts.Fragment = link.substr(hash + 1);
    link.resize(hash);
  }
  const size_t query = link.find('?');
  if (query != std::string::npos) {
    parts.HasQuery = true;
    link.resize(query);
  }
  for (char& c : link)
    if (c == '\\') c = '/';
  parts.Path = std::move(link);
  return parts;
}

// The address of `path` (relative, or from the top) against the folder of `from`.
std::string Joined(const std::string& from, const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string joined = from.substr(0, from.rfind('/') + 1);
  return joined.append(path);
}

}  // namespace

std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

LinkTarget ResolveLink(std::string_view pagePath, bool hasBase, std::string_view base,
                       std::string_view link) {
  LinkTarget target;
  const std::string cleaned = Cleaned(link);
  Parts parts = Split(cleaned);
  target.HasFragment = parts.HasFragment;
  target.Fragment = PercentDecoded(parts.Fragment);
  if (HasScheme(cleaned) || parts.Path.substr(0, 2) == "//") {
    target.External = true;
    target.Address = WebSlashes(cleaned);
    return target;
  }
  // Appended, not added: GCC 12 at -O3 warns falsely about "/" + text.
  const std::string page = std::string(1, '/').append(pagePath);
  std::string from = page;
  if (hasBase) {
    const LinkTarget resolved = ResolveLink(pagePath, false, "", base);
    if (resolved.External) {
      target.External = true;  // a relative address below a base elsewhere
      target.Address = cleaned;
      target.BaseAddress = resolved.Address;
      return target;
    }
    if (!resolved.SameDocument)
      from = WithoutDots(Joined(from, Split(Cleaned(base)).Path), &target.Climbs);
  }
  if (parts.Path.empty()) {
    if (!hasBase || from == page) {
      target.SameDocument = true;
      return target;
    }
    target.Path = PercentDecoded(std::string_view(from).substr(1));
    return target;
  }
  const std::string resolved = WithoutDots(Joined(from, parts.Path), &target.Climbs);
  target.Path = PercentDecoded(std::string_view(resolved).substr(1));
  return target;
}

}  // namespace prsloom
