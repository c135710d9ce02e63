#include "serve/site_handler.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "serve/reload_script.h"

namespace prsloom {
namespace {

struct TypeEntry {
  std::string_view Ending;
  std::string_view Type;
};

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

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = LowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes the path of a target; false for a spelling that could leave the root
// or name something else than it seems: an encoded slash, a backslash, NUL,
// a dot segment, a malformed escape.
bool DecodePath(std::string_view path, std::vector<std::string>* segments) {
  std::string segment;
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
      if (i + 2 >= path.size()) return false;
      int high = HexValue(path[i + 1]);
      int low = HexValue(path[i + 2]);
      if (high < 0 || low < 0) return false;
      c = static_cast<char>(high * 16 + low);
      i += 2;
      if (c == '/') return false;
    }
    if (c == '\0' || c == '\\') return false;
    segment += c;
  }
  return endSegment();
}

bool IsInside(const std::string& path, const std::string& root) {
  if (path == root) return true;
  if (root == "/") return true;
  return path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
         path[root.size()] == '/';
}

// realpath of `path` when it lies inside `root`, else "".
std::string RealPathInside(const std::string& path, const std::string& root) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::string();
  std::string resolved(real);
  free(real);
  return IsInside(resolved, root) ? resolved : std::string();
}

std::string HttpDate(time_t when) {
  tm parts{};
  gmtime_r(&when, &parts);
  char text[64];
  strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
  return text;
}

bool ParseHttpDate(const std::string& text, time_t* when) {
  tm parts{};
  const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parts);
  if (end == nullptr || *end != '\0') return false;
  *when = timegm(&parts);
  return true;
}

// True when one of the tags in an If-None-Match list is `etag` (weak or not).
bool TagListMatches(std::string_view list, std::string_view etag) {
  size_t at = 0;
  while (at < list.size()) {
    size_t comma = list.find(',', at);
    std::string_view item = list.substr(at, comma == std::string_view::npos ? comma : comma - at);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (item.substr(0, 2) == "W/") item.remove_prefix(2);
    if (item == "*" || item == etag) return true;
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  return false;
}

bool NotModified(const HttpRequest& request, const std::string& etag, time_t modified) {
  std::string tags = HeaderValue(request, "If-None-Match");
  if (!tags.empty()) return TagListMatches(tags, etag);
  time_t since = 0;
  std::string date = HeaderValue(request, "If-Modified-Since");
  return !date.empty() && ParseHttpDate(date, &since) && modified <= since;
}

// An open file that is closed when it goes out of scope.
struct OpenedFile {
  int Fd = -1;
  ~OpenedFile() {
    if (Fd >= 0) close(Fd);
  }
};

// Opens `path` without waiting (a FIFO put in a file's place would block the
// open) and measures it; false unless it is a regular file.
bool OpenRegularFile(const std::string& path, OpenedFile* file, struct stat* info) {
  file->Fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  return file->Fd >= 0 && fstat(file->Fd, info) == 0 && S_ISREG(info->st_mode);
}

bool ReadWholeFile(int fd, uint64_t size, std::string* bytes) {
  bytes->resize(static_cast<size_t>(size));
  size_t have = 0;
  while (have < bytes->size()) {
    ssize_t got = read(fd, bytes->data() + have, bytes->size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;  // the file shrank since it was measured
    have += static_cast<size_t>(got);
  }
  bytes->resize(have);
  return true;
}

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
      if (response.EventsAfter > UINT64_MAX / 10 - 10) break;
      response.EventsAfter = response.EventsAfter * 10 + static_cast<uint64_t>(query[i] - '0');
    }
  }
  return response;
}

HttpResponse FileResponse(const HttpRequest& request, const std::string& path, uint64_t version) {
  OpenedFile file;
  struct stat info;
  if (!OpenRegularFile(path, &file, &info)) return SmallPage(404, "404 Not Found", version);
  HttpResponse response;
  response.ContentType = ContentTypeOf(path);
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
  response.Headers.emplace_back("ETag", etag);
  response.Headers.emplace_back("Last-Modified", HttpDate(info.st_mtim.tv_sec));
  response.Headers.emplace_back("Cache-Control", "no-cache");
  if (NotModified(request, etag, info.st_mtim.tv_sec)) {
    response.Status = 304;
    return response;
  }
  if (!html && size > MaxReadWhole) {
    response.BodyFile = path;
    response.BodyFileSize = size;
    return response;
  }
  if (!ReadWholeFile(file.Fd, size, &response.Body))
    return SmallPage(404, "404 Not Found", version);
  if (html) response.Body = WithReloadScript(response.Body, version);
  return response;
}

}  // namespace

std::string ContentTypeOf(std::string_view name) {
  size_t slash = name.rfind('/');
  std::string_view leaf = slash == std::string_view::npos ? name : name.substr(slash + 1);
  size_t dot = leaf.rfind('.');
  if (dot != std::string_view::npos) {
    for (const TypeEntry& entry : ContentTypes)
      if (EqualsIgnoringCase(leaf.substr(dot), entry.Ending)) return std::string(entry.Type);
  }
  return "application/octet-stream";
}

std::string ResolveTarget(std::string_view target, const std::string& root, bool* folder) {
  *folder = false;
  // Only the origin form: an absolute URL ("http://host/...") names no file here.
  if (target.empty() || target.front() != '/') return std::string();
  std::string_view path = target.substr(0, target.find_first_of("?#"));
  std::vector<std::string> segments;
  if (!DecodePath(path, &segments)) return std::string();
  std::string joined = root;
  for (const std::string& segment : segments) {
    if (joined.back() != '/') joined += '/';
    joined += segment;
  }
  std::string real = RealPathInside(joined, root);
  if (real.empty()) return std::string();
  struct stat info;
  if (stat(real.c_str(), &info) != 0) return std::string();
  *folder = S_ISDIR(info.st_mode);
  return real;
}

HttpResponse AnswerRequest(const HttpRequest& request, const std::string& root, uint64_t version) {
  if (request.Method != "GET" && request.Method != "HEAD") {
    HttpResponse refused = SmallPage(405, "405 Method Not Allowed", version);
    refused.Headers.emplace_back("Allow", "GET, HEAD");
    return refused;
  }
  std::string_view target = request.Target;
  std::string_view path = target.substr(0, target.find_first_of("?#"));
  if (path == EventsPath) {
    size_t question = target.find('?');
    return EventStreamFrom(question == std::string_view::npos ? std::string_view()
                                                              : target.substr(question + 1));
  }
  bool folder = false;
  std::string file = ResolveTarget(target, root, &folder);
  if (file.empty()) return SmallPage(404, "404 Not Found", version);
  if (folder) {
    // Relative links in an index page need the slash at the end. One leading
    // slash only, so that the new location never names another host.
    if (path.back() != '/') {
      std::string_view query = target.substr(path.size());
      while (path.size() > 1 && path[1] == '/') path.remove_prefix(1);
      return Redirect(std::string(path) + "/" + std::string(query));
    }
    file = RealPathInside(file + "/index.html", root);
    if (file.empty()) return SmallPage(404, "404 Not Found", version);
  }
  return FileResponse(request, file, version);
}

std::string HeaderValue(const HttpRequest& request, std::string_view name) {
  for (const auto& [key, value] : request.Headers)
    if (EqualsIgnoringCase(key, name)) return value;
  return std::string();
}

}  // namespace prsloom
