#include "serve/site_handler.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "base/ascii_text.h"
#include "serve/byte_ranges.h"
#include "serve/confinement.h"
#include "serve/http_dates.h"
#include "serve/reload_script.h"
#include "serve/served_host.h"

namespace prsloom {
namespace {

struct TypeEntry {
  std::string_view Ending;
  std::string_view Type;
};

// FileResponse compares the type with exactly "text/html" to decide on the reload script, so a
// charset added to that entry would stop the script from being inserted.
constexpr TypeEntry ContentTypes[] = {
    {".html", "text/html"},
    {".htm", "text/html"},
    {".css", "text/css"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".xml", "application/xml"},
    {".rss", "application/rss+xml"},
    {".atom", "application/atom+xml"},
    {".txt", "text/plain"},
    {".md", "text/markdown"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".avif", "image/avif"},
    {".ico", "image/vnd.microsoft.icon"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".otf", "font/otf"},
    {".pdf", "application/pdf"},
    {".wasm", "application/wasm"},
    {".mp4", "video/mp4"},
    {".webm", "video/webm"},
    {".mp3", "audio/mpeg"},
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = LowerAsciiByte(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes the path of a target; false for a spelling that could leave the root
// or name something else than it seems: an encoded slash, a backslash, NUL,
// a dot segment, a malformed escape.
bool DecodePath(std::string_view path, std::vector<std::string>* segments) {
  std::string segment;
  // Runs on decoded text, so "%2e%2e" is refused just like "..". Empty segments are dropped:
  // "//a///b/" gives "a" and "b". Later code relies on no segment being empty.
  auto endSegment = [&] {
    if (segment == "." || segment == "..") return false;
    if (!segment.empty()) segments->push_back(segment);
    segment.clear();
    return true;
  };
  for (size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (c == '/') {
      if (!endSegment()) return false;
      continue;
    }
    if (c == '%') {
      // Both digits must lie within the path: in "a%4" the sign is at 1, and 1 + 2 reaches the
      // size 3.
      if (i + 2 >= path.size()) return false;
      int high = HexValue(path[i + 1]);
      int low = HexValue(path[i + 2]);
      if (high < 0 || low < 0) return false;
      // Decoding happens once: "%252e" becomes the literal name "%2e", not a dot.
      c = static_cast<char>(high * 16 + low);
      i += 2;
      // A decoded slash would sit inside a name here and split it in two once OpenInSite joins the
      // names.
      if (c == '/') return false;
    }
    if (c == '\0' || c == '\\') return false;
    segment += c;
  }
  return endSegment();
}

// True when one of the tags in an If-None-Match list is `etag` (weak or not).
bool TagListMatches(std::string_view list, std::string_view etag) {
  size_t at = 0;
  while (at < list.size()) {
    size_t comma = list.find(',', at);
    // Tags made by FileResponse contain no comma, so cutting the list at commas cannot split one
    // of them.
    std::string_view item = list.substr(at, comma == std::string_view::npos ? comma : comma - at);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    // Only the client's tag can carry the weak mark, since the tags built here are strong.
    // Dropping it gives the weak comparison that If-None-Match calls for.
    if (item.substr(0, 2) == "W/") item.remove_prefix(2);
    if (item == "*" || item == etag) return true;
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  return false;
}

bool NotModified(const HttpRequest& request, const std::string& etag, time_t modified) {
  std::string tags = HeaderValue(request, "If-None-Match");
  // A tag list decides alone and the date is then ignored. The tag is finer: it holds nanoseconds
  // and the size, where the date has whole seconds.
  if (!tags.empty()) return TagListMatches(tags, etag);
  time_t since = 0;
  std::string date = HeaderValue(request, "If-Modified-Since");
  // A date in the future says nothing about this file's time.
  return !date.empty() && ParseHttpDate(date, &since) && since <= time(nullptr) &&
         modified <= since;
}

// The title goes into the HTML unescaped, so pass fixed text and nothing taken from a request.
HttpResponse SmallPage(int status, std::string_view title, uint64_t version) {
  HttpResponse response;
  response.Status = status;
  response.ContentType = "text/html";
  std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
  page += title;
  page += "</title></head><body><h1>";
  page += title;
  page += "</h1><p>prsloom-serve</p></body></html>\n";
  response.Body = WithReloadScript(page, version);
  response.Headers.emplace_back("Cache-Control", "no-cache");
  return response;
}

HttpResponse Redirect(std::string_view location) {
  HttpResponse response;
  response.Status = 301;
  response.ContentType = "text/plain";
  response.Headers.emplace_back("Location", std::string(location));
  response.Body = "Moved\n";
  return response;
}

HttpResponse EventStreamFrom(std::string_view query) {
  HttpResponse response;
  response.EventStream = true;
  response.ContentType = "text/event-stream";
  response.Headers.emplace_back("Cache-Control", "no-cache");
  constexpr std::string_view Key = "after=";
  size_t at = query.find(Key);
  if (at != std::string_view::npos) {
    for (size_t i = at + Key.size(); i < query.size() && query[i] >= '0' && query[i] <= '9'; ++i) {
      // Stops before the multiplication could overflow and ignores the digits that are left.
      // Reading also ends at the first other character, so "after=12&x" yields the digits 12.
      if (response.EventsAfter > UINT64_MAX / 10 - 10) break;
      response.EventsAfter = response.EventsAfter * 10 + static_cast<uint64_t>(query[i] - '0');
    }
  }
  return response;
}

// True unless an If-Range header names another version than `etag` and
// `modified`: then the whole file is sent, not a part of another one.
bool IfRangeHolds(const HttpRequest& request, const std::string& etag,
                  const std::string& modified) {
  // Both values are compared as the exact text sent in the ETag and Last-Modified headers. A weak
  // tag or another spelling of the same date therefore leads to the whole file.
  std::string condition = HeaderValue(request, "If-Range");
  return condition.empty() || condition == etag || condition == modified;
}

// Applies a Range header to the body of `response`, `size` bytes long.
void ApplyRanges(const HttpRequest& request, uint64_t size, HttpResponse* response) {
  std::string header = HeaderValue(request, "Range");
  if (header.empty()) return;
  std::vector<ByteRange> ranges;
  switch (ParseRanges(header, size, &ranges)) {
    case RangeAnswer::Whole:
      return;
    case RangeAnswer::Partial:
      response->Status = 206;
      response->Ranges = std::move(ranges);
      return;
    case RangeAnswer::Unsatisfiable:
      response->Status = 416;
      response->Body.clear();
      response->BodyFile.reset();
      response->Insert.clear();
      response->ContentType = "text/plain";
      response->Headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
      return;
  }
}

HttpResponse FileResponse(const HttpRequest& request, int fd, std::string_view name,
                          uint64_t version) {
  auto file = std::make_shared<OpenFd>(fd);
  struct stat info;
  if (fstat(file->Fd, &info) != 0 || !S_ISREG(info.st_mode))
    return SmallPage(404, "404 Not Found", version);
  HttpResponse response;
  response.ContentType = ContentTypeOf(name);
  bool html = response.ContentType == "text/html";
  uint64_t size = static_cast<uint64_t>(info.st_size);
  char tag[96];
  std::snprintf(tag, sizeof tag, "\"%llx-%llx.%lx", static_cast<unsigned long long>(size),
                static_cast<unsigned long long>(info.st_mtim.tv_sec),
                static_cast<long>(info.st_mtim.tv_nsec));
  std::string etag = tag;
  // The page carries the build number in its script, so its tag does too.
  if (html) {
    etag += '-';
    etag += std::to_string(version);
  }
  etag += '"';
  std::string modified = HttpDate(info.st_mtim.tv_sec);
  response.Headers.emplace_back("ETag", etag);
  response.Headers.emplace_back("Last-Modified", modified);
  response.Headers.emplace_back("Cache-Control", "no-cache");
  if (NotModified(request, etag, info.st_mtim.tv_sec)) {
    response.Status = 304;
    return response;
  }
  // Every file is sent from the file a piece at a time; a page gets the
  // script on the way, so no page is ever held whole.
  response.BodyFile = std::move(file);
  response.BodyFileSize = size;
  if (html) {
    if (!FindScriptPlace(response.BodyFile->Fd, size, &response.InsertAt))
      return SmallPage(404, "404 Not Found", version);
    response.Insert = ReloadScript(version);
  }
  size = BodySize(response);
  if (IfRangeHolds(request, etag, modified)) ApplyRanges(request, size, &response);
  return response;
}

// Calls front() on each segment, which needs them non-empty, as DecodePath delivers them.
bool HasDottedName(const std::vector<std::string>& segments) {
  for (const std::string& segment : segments)
    if (segment.front() == '.') return true;
  return false;
}

// Opens the file or folder `segments` name beneath the root; -1 when none.
int OpenInSite(const SiteConfig& site, const std::vector<std::string>& segments) {
  std::string path;
  for (const std::string& segment : segments) {
    if (!path.empty()) path += '/';
    path += segment;
  }
  int fd = OpenServed(site.RootFd, path.empty() ? "." : path);
  if (fd >= 0 && !OpenedInside(fd, site.Root, site.Dotfiles)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

OpenFd::~OpenFd() {
  if (Fd >= 0) close(Fd);
}

SiteConfig OpenSite(const std::string& root, const std::string& bind, bool dotfiles) {
  SiteConfig site;
  // Must be realpath's result: PathBelowRoot compares it with the resolved path from /proc, so a
  // root spelled through a link would make every file seem to lie outside.
  site.Root = root;
  // With O_DIRECTORY a plain file as root fails as well. Opening names beneath -1 then fails,
  // which AnswerRequest reports as 404.
  site.RootFd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  site.Bind = bind;
  site.Dotfiles = dotfiles;
  return site;
}

std::string ContentTypeOf(std::string_view name) {
  size_t slash = name.rfind('/');
  std::string_view leaf = slash == std::string_view::npos ? name : name.substr(slash + 1);
  size_t dot = leaf.rfind('.');
  if (dot != std::string_view::npos) {
    for (const TypeEntry& entry : ContentTypes)
      if (EqualIgnoringAsciiCase(leaf.substr(dot), entry.Ending)) return std::string(entry.Type);
  }
  return "application/octet-stream";
}

HttpResponse AnswerRequest(const HttpRequest& request, const SiteConfig& site, uint64_t version) {
  if (request.Method != "GET" && request.Method != "HEAD") {
    HttpResponse refused = SmallPage(405, "405 Method Not Allowed", version);
    refused.Headers.emplace_back("Allow", "GET, HEAD");
    return refused;
  }
  // A page of another site that a name was pointed at this machine for sends
  // that name: such requests are not answered.
  std::string host = HeaderValue(request, "Host");
  // Comes before the event stream, so another site's name cannot open that either. A request
  // without a Host header is let through.
  if (!host.empty() && !IsServedHost(host, site.Bind, request.LocalPort))
    return SmallPage(421, "421 Misdirected Request", version);
  std::string_view target = request.Target;
  std::string_view path = target.substr(0, target.find_first_of("?#"));
  // Compared before decoding and before the disk is looked at, so the stream wins over a file at
  // that path.
  if (path == EventsPath) {
    size_t question = target.find('?');
    return EventStreamFrom(question == std::string_view::npos ? std::string_view()
                                                              : target.substr(question + 1));
  }
  // Only the origin form: an absolute URL ("http://host/...") names no file here.
  std::vector<std::string> segments;
  // The code below depends on these tests: the path is not empty, which back() needs, and it
  // starts with a slash.
  if (path.empty() || path.front() != '/' || !DecodePath(path, &segments) ||
      (!site.Dotfiles && HasDottedName(segments)))
    return SmallPage(404, "404 Not Found", version);
  int fd = OpenInSite(site, segments);
  if (fd < 0) return SmallPage(404, "404 Not Found", version);
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    // The folder was opened only to learn its kind. Its index.html is opened by name from the root
    // again and so passes the same checks as any other file.
    close(fd);
    // Relative links in an index page need the slash at the end. One leading
    // slash only, so that the new location never names another host.
    if (path.back() != '/') {
      // Taken before the loop shortens `path`, whose size marks where the query starts.
      // "//docs?x=1" is sent on to "/docs/?x=1".
      std::string_view query = target.substr(path.size());
      while (path.size() > 1 && path[1] == '/') path.remove_prefix(1);
      return Redirect(std::string(path) + "/" + std::string(query));
    }
    segments.emplace_back("index.html");
    fd = OpenInSite(site, segments);
    if (fd < 0) return SmallPage(404, "404 Not Found", version);
  }
  // The type follows the requested name, not the target of a link. FileResponse now owns `fd`.
  return FileResponse(request, fd, segments.empty() ? "" : segments.back(), version);
}

std::string HeaderValue(const HttpRequest& request, std::string_view name) {
  for (const auto& [key, value] : request.Headers)
    if (EqualIgnoringAsciiCase(key, name)) return value;
  return std::string();
}

}  // namespace prsloom
