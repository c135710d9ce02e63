// The answer to one request for the site: a file under the root, with the
// reload script added to HTML, a folder's index.html, the event stream, or a
// small error page. A plain routine from a request to a response, so it is
// tested without a socket.
#ifndef PRSLOOM_SERVE_SITE_HANDLER_H_
#define PRSLOOM_SERVE_SITE_HANDLER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "serve/http_server.h"

namespace prsloom {

// What is served and to whom: the root (an absolute path without symbolic
// links, realpath's result) and the folder opened there, the address that the
// server listens on, and whether names that begin with a dot are served.
struct SiteConfig {
  std::string Root;
  int RootFd = -1;
  std::string Bind = "127.0.0.1";
  bool Dotfiles = false;
};

// Opens the root folder once, so that every answer comes from beneath it even
// when its name is later given to another folder. RootFd stays -1 (and every
// answer is 404) when it cannot be opened.
SiteConfig OpenSite(const std::string& root, const std::string& bind, bool dotfiles);

// Answers `request` from the site. `version` is the latest build. A Host that
// names another server gets 421; a target that leaves the root in any spelling
// (dot segments, encoded dots or slashes, backslashes, NUL, an absolute URL, a
// symbolic link out, a folder swapped for a link meanwhile) or names a dotted
// name gets 404.
HttpResponse AnswerRequest(const HttpRequest& request, const SiteConfig& site, uint64_t version);

// The content type for a file name, by its ending.
std::string ContentTypeOf(std::string_view name);

}  // namespace prsloom

#endif  // PRSLOOM_SERVE_SITE_HANDLER_H_
