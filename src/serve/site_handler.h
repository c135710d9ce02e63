// The answer to one request for the site: a file under the root, with the
// reload script added to HTML, a folder's index.html, the event stream, or a
// small error page. A plain routine from a request to a response, so it is
// tested without a socket.
#ifndef PRSLOOM_SERVE_SITE_HANDLER_H_
#define PRSLOOM_SERVE_SITE_HANDLER_H_

#include <time.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "serve/http_server.h"

namespace prsloom {

// Files up to this size are read whole; larger ones are streamed (never HTML).
inline constexpr uint64_t MaxReadWhole = 1024 * 1024;

// At most this many ranges in one Range header; more, and the whole file is sent.
inline constexpr size_t MaxRanges = 64;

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

// True when the Host header `host` names this server: 127.0.0.1, localhost or
// [::1], or the address `bind`, with `port` (no port: 80). A wildcard `bind`
// (0.0.0.0, ::) adds every address literal, never a name, which another
// site's page could point at this machine.
bool IsServedHost(std::string_view host, const std::string& bind, int port);

enum class RangeAnswer { Whole, Partial, Unsatisfiable };

// Reads a Range header for a body of `size` bytes. Whole: send everything
// (another unit, a malformed header, more than MaxRanges ranges, or ranges
// that add up to more than the body). Partial: `*ranges` holds the satisfiable
// ones, clipped to the body, sorted, with overlapping and touching ones merged.
// Unsatisfiable: none starts inside the body.
RangeAnswer ParseRanges(std::string_view header, uint64_t size, std::vector<ByteRange>* ranges);

// Reads an HTTP date in any of its three forms ("Sun, 06 Nov 1994 08:49:37
// GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994").
bool ParseHttpDate(std::string_view text, time_t* when);

// Opens `path` (names joined by "/", none "." or "..") beneath the folder
// `rootFd` without leaving it, whatever links or swapped folders lie on the
// way; -1 when it leads out or cannot be opened. OpenBeneathByWalk does it
// with openat and O_NOFOLLOW a name at a time, for kernels without openat2;
// absolute links are refused by both.
int OpenBeneath(int rootFd, const std::string& path);
int OpenBeneathByWalk(int rootFd, const std::string& path);

}  // namespace prsloom

#endif  // PRSLOOM_SERVE_SITE_HANDLER_H_
