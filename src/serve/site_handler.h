// The answer to one request for the site: a file under the root, with the
// reload script added to HTML, a folder's index.html, the event stream, or a
// small error page. A plain routine from a request to a response, so it is
// tested without a socket.
#ifndef PRSLOOM_SERVE_SITE_HANDLER_H_
#define PRSLOOM_SERVE_SITE_HANDLER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "serve/http_server.h"

namespace prsloom {

// Files up to this size are read whole; larger ones are streamed (never HTML).
inline constexpr uint64_t MaxReadWhole = 1024 * 1024;

// Answers `request` from the folder `root`, which must be an absolute path
// without symbolic links (realpath's result). `version` is the latest build.
// A target that leaves the root in any spelling (dot segments, encoded dots or
// slashes, backslashes, NUL, an absolute URL, a symbolic link out) gets 404.
HttpResponse AnswerRequest(const HttpRequest& request, const std::string& root, uint64_t version);

// The content type for a file name, by its ending.
std::string ContentTypeOf(std::string_view name);

// The file under `root` that `target` names, or "" when it names none or
// leaves the root. `*folder` is set when it names a folder (index.html not added).
std::string ResolveTarget(std::string_view target, const std::string& root, bool* folder);

}  // namespace prsloom

#endif  // PRSLOOM_SERVE_SITE_HANDLER_H_
