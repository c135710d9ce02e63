#include "site/own_address.h"

namespace prsloom {
namespace {

constexpr std::string_view Key = "site_url";

// The address without its scheme, when that is http or https: "//host/path".
std::string_view WithoutScheme(std::string_view address) {
  for (std::string_view scheme : {"https:", "http:"}) {
    if (address.substr(0, scheme.size()) == scheme) return address.substr(scheme.size());
  }
  return std::string_view();
}

}  // namespace

std::string SiteAddressOf(std::string_view bytes) {
  std::string found;
  bool inValue = false;  // inside a "$NAME" value, up to its lone "$"
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (inValue) {
      inValue = line != "$";
      continue;
    }
    if (line.empty() || line[0] == ';' || line[0] == '%' || line[0] == '!') continue;
    if (line[0] == '$') {
      inValue = true;
      continue;
    }
    // ":=" splits first, then "=", as the core reads the line.
    size_t split = line.find(":=");
    size_t valueAt = split + 2;
    if (split == std::string_view::npos) {
      split = line.find('=');
      valueAt = split + 1;
    }
    if (split == std::string_view::npos || line.substr(0, split) != Key) continue;
    const std::string_view value = line.substr(valueAt);
    found = value.find_first_of("^~") == std::string_view::npos ? std::string(value) : "";
  }
  return found;
}

bool OwnAddressPath(const std::string& address, const std::string& site, std::string* path) {
  const std::string_view link = WithoutScheme(address);
  std::string_view top = WithoutScheme(site);
  if (link.empty() || top.size() <= 2) return false;
  while (top.size() > 2 && top.back() == '/') top.remove_suffix(1);
  // The site's folder, "//host/blog", holds "//host/blog", "//host/blog/..."
  // and "//host/blog?...", never "//host/blogger".
  if (link.substr(0, top.size()) != top) return false;
  const std::string_view rest = link.substr(top.size());
  if (!rest.empty() && rest[0] != '/' && rest[0] != '?') return false;
  *path = rest.empty() || rest[0] == '?' ? "/" + std::string(rest) : std::string(rest);
  return true;
}

}  // namespace prsloom
