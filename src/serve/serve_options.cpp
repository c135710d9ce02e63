/*
 * Turns the command line into a ServeOptions and forms the URL at which a page is served.
 * ParseServeOptions hands ParseCompanionLine a callback that knows this program's own options: its
 * result says whether an argument was one of them, and `why` carries what is wrong with the value.
 * IsLoopback and PageUrl use only what they are passed, though PageUrl also asks the file system
 * where the page really lies.
 */
#include "serve/serve_options.h"

#include <stdlib.h>

#include <string_view>

#include "site_watch/image_step.h"

namespace prsloom {
namespace {

// Five digits at most keep the value below 100000, so the sum cannot overflow an int. Signs and
// spaces are refused, and `port` is left alone on failure.
bool ParsePort(const std::string& text, int* port) {
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > 65535) return false;  // 0: any free port
  *port = value;
  return true;
}

// The slash is let through unencoded, so that it still separates the folders of a path.
bool IsUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

}  // namespace

std::string ParseServeOptions(const std::vector<std::string>& args, ServeOptions* options) {
  // An option with a bad value still returns true, because it was recognised; the error travels in
  // `why` alone.
  OwnOption own = [options](const std::vector<std::string>& line, size_t* at, std::string* why) {
    std::string value;
    bool missing = false;
    if (line[*at] == "--dotfiles") {
      options->Dotfiles = true;
    } else if (TakeImagesOption(line, at, &options->Common, why)) {
    } else if (OptionValue(line, at, "--port", &value, &missing)) {
      if (missing || !ParsePort(value, &options->Port))
        *why = "--port needs a number from 0 (any free port) to 65535";
    } else if (OptionValue(line, at, "--root", &value, &missing)) {
      if (missing || value.empty()) *why = "--root needs a folder";
      options->Root = value;
      // Tells an explicit "--root ." from the default, which has the same value.
      options->RootGiven = true;
    } else if (OptionValue(line, at, "--open", &value, &missing)) {
      if (missing || value.empty()) *why = "--open needs a page";
      options->Open = value;
    } else if (OptionValue(line, at, "--bind", &value, &missing)) {
      if (missing || value.empty()) *why = "--bind needs an address";
      options->Bind = value;
      options->BindGiven = true;
    } else {
      return false;
    }
    return true;
  };
  return ParseCompanionLine(args, &options->Common, own, &options->PrsloomArgs);
}

bool IsLoopback(const std::string& address) {
  return address == "localhost" || address == "::1" || address == "[::1]" ||
         address.compare(0, 4, "127.") == 0;
}

std::string PageUrl(const std::string& host, int port, const std::string& root,
                    const std::string& page) {
  std::string url = "http://";
  bool bracketed = host.find(':') != std::string::npos && host.front() != '[';
  if (bracketed) url += '[';
  url += host;
  if (bracketed) url += ']';
  url += ':';
  url += std::to_string(port);
  std::string below;
  // Resolves links and dot segments so that the path can be compared with `root`. A page that does
  // not exist gives null and so the URL of the root. The buffer is allocated by realpath and freed
  // below.
  char* real = page.empty() ? nullptr : realpath(page.c_str(), nullptr);
  if (real != nullptr) {
    std::string path(real);
    free(real);
    // The root "/" already ends in a slash, so the general test would fail for it. That test wants
    // a slash after the root's name, so that "/srv/site" does not claim "/srv/site2/a.html".
    if (root == "/")
      below = path.substr(1);
    else if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
             path[root.size()] == '/')
      below = path.substr(root.size() + 1);
  }
  url += '/';
  static const char Hex[] = "0123456789ABCDEF";
  for (char byte : below) {
    // A plain char may be negative, which would spoil the shift and the index into Hex. The byte
    // C3 gives 12 and 3, hence "%C3".
    unsigned char c = static_cast<unsigned char>(byte);
    if (IsUnreserved(c)) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += Hex[c >> 4];
      url += Hex[c & 15];
    }
  }
  return url;
}

}  // namespace prsloom
