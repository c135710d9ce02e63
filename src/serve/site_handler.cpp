/*
 * Builds the response to one parsed request from the files beneath a root folder. AnswerRequest
 * refuses by method and host, splits off the event stream, decodes the target into names, opens
 * them and lets FileResponse describe what was opened. The checks on place and kind look at the
 * open descriptor, not at the name, which may point elsewhere a moment later. Each opened
 * descriptor has one owner at a time and ends up in FileResponse, while the site's RootFd is
 * shared by the requests and is not closed here.
 */
#include "serve/site_handler.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>

#include "serve/reload_script.h"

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

// Compares whole names: "/site" holds "/site/a" but not "/site2/a". The root "/" is a case of its
// own because it already ends in the slash that the last test looks for.
bool IsInside(std::string_view path, std::string_view root) {
  if (path == root) return true;
  if (root == "/") return !path.empty() && path.front() == '/';
  return path.size() > root.size() && path.substr(0, root.size()) == root &&
         path[root.size()] == '/';
}

// gmtime_r fills a local struct, where gmtime would use a static one that threads share. The day
// and month names follow the process's locale and are English in the default "C" locale.
std::string HttpDate(time_t when) {
  tm parts{};
  gmtime_r(&when, &parts);
  char text[64];
  strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
  return text;
}

// The pieces of a date, taken from the front of `*text`.
bool TakeLiteral(std::string_view* text, std::string_view literal) {
  // On a mismatch the text stays as it was, which lets ParseHttpDate try a separator and go on
  // with another form.
  if (text->substr(0, literal.size()) != literal) return false;
  text->remove_prefix(literal.size());
  return true;
}

// Takes exactly `count` characters. On failure the text stays untouched, but `*value` may hold a
// partial number.
bool TakeDigits(std::string_view* text, size_t count, int* value) {
  if (text->size() < count) return false;
  *value = 0;
  for (size_t i = 0; i < count; ++i) {
    char c = (*text)[i];
    if (c == ' ' && i == 0 && count == 2) continue;  // the C form's " 6"
    if (c < '0' || c > '9') return false;
    *value = *value * 10 + (c - '0');
  }
  text->remove_prefix(count);
  return true;
}

bool TakeMonth(std::string_view* text, int* month) {
  constexpr std::string_view Months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  if (text->size() < 3) return false;
  size_t at = Months.find(text->substr(0, 3));
  // The position gives the month counted from 0, as tm_mon wants: "Mar" is at 6, so 2. A match
  // across two names, such as "anF" at 1, fails the test for a multiple of three.
  if (at == std::string_view::npos || at % 3 != 0) return false;
  *month = static_cast<int>(at / 3);
  text->remove_prefix(3);
  return true;
}

bool TakeClock(std::string_view* text, tm* parts) {
  return TakeDigits(text, 2, &parts->tm_hour) && TakeLiteral(text, ":") &&
         TakeDigits(text, 2, &parts->tm_min) && TakeLiteral(text, ":") &&
         TakeDigits(text, 2, &parts->tm_sec);
}

bool TakeDayName(std::string_view* text) {
  size_t letters = 0;
  auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  while (letters < text->size() && isLetter((*text)[letters])) ++letters;
  // From "Sun" to "Wednesday". Only the length is checked, and the name is not compared with the
  // date.
  if (letters < 3 || letters > 9) return false;
  text->remove_prefix(letters);
  return true;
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

// Reads from the descriptor's current offset, so it needs a freshly opened one. A file that grew
// is cut at `size`, and one that shrank gives a shorter body, which is why the caller measures the
// body again.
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
      // The body is not cut here: it stays complete, and Ranges says which parts of it are meant.
      response->Ranges = std::move(ranges);
      return;
    case RangeAnswer::Unsatisfiable:
      response->Status = 416;
      response->Body.clear();
      // FileResponse moved its only reference in here, so this also closes the file.
      response->BodyFile.reset();
      response->ContentType = "text/plain";
      response->Headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
      return;
  }
}

HttpResponse FileResponse(const HttpRequest& request, int fd, std::string_view name,
                          uint64_t version) {
  // Takes over `fd`: from here on it is closed on every return path unless the response keeps it,
  // and the caller must not close it.
  auto file = std::make_shared<OpenFd>(fd);
  struct stat info;
  // Leaves out pipes, devices and folders, including a folder that is itself named index.html.
  if (fstat(file->Fd, &info) != 0 || !S_ISREG(info.st_mode))
    return SmallPage(404, "404 Not Found", version);
  HttpResponse response;
  response.ContentType = ContentTypeOf(name);
  bool html = response.ContentType == "text/html";
  uint64_t size = static_cast<uint64_t>(info.st_size);
  char tag[96];
  // The closing quote is added further down, after the build number. A file of 4096 bytes changed
  // at second 16 and 5 nanoseconds gets "1000-10.5", and as HTML in build 7 "1000-10.5-7".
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
  // Comes before any reading, so an unchanged file costs only the fstat. The 304 keeps the three
  // headers added above.
  if (NotModified(request, etag, info.st_mtim.tv_sec)) {
    response.Status = 304;
    return response;
  }
  // HTML is read whole at any size because the script has to be put into its bytes. For other
  // large files the response keeps the open descriptor instead.
  if (!html && size > MaxReadWhole) {
    response.BodyFile = std::move(file);
    response.BodyFileSize = size;
  } else {
    if (!ReadWholeFile(file->Fd, size, &response.Body))
      return SmallPage(404, "404 Not Found", version);
    if (html) response.Body = WithReloadScript(response.Body, version);
    // Ranges must count against the bytes that are sent: the script changes the length, and the
    // file may have shrunk while it was read.
    size = response.Body.size();
  }
  if (IfRangeHolds(request, etag, modified)) ApplyRanges(request, size, &response);
  return response;
}

// Calls front() on each segment, which needs them non-empty, as DecodePath delivers them.
bool HasDottedName(const std::vector<std::string>& segments) {
  for (const std::string& segment : segments)
    if (segment.front() == '.') return true;
  return false;
}

// The path below the root of what `fd` is, from /proc; false when /proc says
// it lies outside or cannot say (then the kernel's check beneath the root stands).
bool PathBelowRoot(int fd, const std::string& root, std::string* below, bool* known) {
  *known = false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[PATH_MAX];
  ssize_t length = readlink(link, path, sizeof path);
  // A result that fills the buffer may have been cut off, so it counts as not known rather than
  // being compared.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return true;
  *known = true;
  std::string_view opened(path, static_cast<size_t>(length));
  if (!IsInside(opened, root)) return false;
  // Keeps the slash in front: with root "/site", "/site/a/b" leaves "/a/b". OpenedInside needs it
  // to find a dotted first name by searching for "/.". Dots in the root's own path are gone by
  // then and do not count.
  opened.remove_prefix(std::min(opened.size(), root == "/" ? size_t{0} : root.size()));
  *below = std::string(opened);
  return true;
}

// Checks what was opened, not its name: it must lie inside the root, and,
// unless dotted names are served, be reached through none (a link inside the
// root may name one).
bool OpenedInside(int fd, const SiteConfig& site) {
  std::string below;
  bool known = false;
  if (!PathBelowRoot(fd, site.Root, &below, &known)) return false;
  return site.Dotfiles || !known || below.find("/.") == std::string::npos;
}

// Opens the file or folder `segments` name beneath the root; -1 when none.
int OpenInSite(const SiteConfig& site, const std::vector<std::string>& segments) {
  std::string path;
  for (const std::string& segment : segments) {
    if (!path.empty()) path += '/';
    path += segment;
  }
  // No names means the root itself, which is opened as ".".
  int fd = OpenBeneath(site.RootFd, path.empty() ? "." : path);
  if (fd >= 0 && !OpenedInside(fd, site)) {
    // A refusal looks like a file that does not exist, so the client gets the same 404 for both.
    close(fd);
    return -1;
  }
  return fd;
}

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The host part of a Host header, lower-cased, and its port (0 when none is
// given, -1 when it is no number).
std::string HostPart(std::string_view host, int* port) {
  *port = 0;
  size_t colon = host.rfind(':');
  size_t bracket = host.rfind(']');
  // A colon inside the brackets of an IPv6 address is no port's.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    // std::stoi throws when there are no digits or the number is too big, and the two tests rule
    // out both. "localhost:" has an empty port and gives -1, which matches no port.
    std::string_view portText = host.substr(colon + 1);
    *port = IsDigits(portText) && portText.size() <= 5 ? std::stoi(std::string(portText)) : -1;
    host = host.substr(0, colon);
  }
  std::string lower;
  for (char c : host) lower += LowerAscii(c);
  return lower;
}

// An address literal: 1.2.3.4, or [::1] in brackets.
bool IsAddressLiteral(const std::string& name) {
  unsigned char bytes[16];
  if (name.size() > 2 && name.front() == '[' && name.back() == ']')
    return inet_pton(AF_INET6, name.substr(1, name.size() - 2).c_str(), bytes) == 1;
  return inet_pton(AF_INET, name.c_str(), bytes) == 1;
}

// The form that a Host header gives `bind` in: IPv6 in brackets, lower case.
std::string HostFormOf(const std::string& bind) {
  std::string lower;
  for (char c : bind) lower += LowerAscii(c);
  if (lower.find(':') != std::string::npos && lower.front() != '[') return "[" + lower + "]";
  return lower;
}

// Reads a decimal number from the front of `*text`, saturating at UINT64_MAX.
bool TakeNumber(std::string_view* text, uint64_t* value) {
  size_t count = 0;
  *value = 0;
  while (count < text->size() && (*text)[count] >= '0' && (*text)[count] <= '9') {
    // Tested before multiplying, because a wrapped value would turn a huge position into a small,
    // valid one. Once the value is UINT64_MAX, further digits leave it there.
    uint64_t digit = static_cast<uint64_t>((*text)[count] - '0');
    *value = *value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : *value * 10 + digit;
    ++count;
  }
  text->remove_prefix(count);
  return count > 0;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Reads one range ("5-9", "5-", "-5"); false when it is malformed. `*usable`
// is false when it is well formed but starts past the end.
bool ParseOneRange(std::string_view item, uint64_t size, ByteRange* range, bool* usable) {
  *usable = false;
  uint64_t first = 0;
  uint64_t last = UINT64_MAX;
  // Needs a non-empty item, which ParseRanges ensures by skipping empty ones.
  if (item.front() == '-') {
    item.remove_prefix(1);
    uint64_t suffix = 0;
    if (!TakeNumber(&item, &suffix) || !item.empty()) return false;
    // "-0", or a suffix of an empty body, is well formed but selects nothing, so `*usable` stays
    // false.
    if (suffix == 0 || size == 0) return true;
    // The last bytes: "-5" of 100 starts at 95, and "-200" of 100 starts at 0 instead of wrapping
    // below it.
    first = suffix >= size ? 0 : size - suffix;
  } else {
    if (!TakeNumber(&item, &first) || !TakeLiteral(&item, "-")) return false;
    // "5-" leaves `last` at UINT64_MAX, to be clipped below, while "9-5" is malformed.
    if (!item.empty() && (!TakeNumber(&item, &last) || !item.empty() || last < first)) return false;
    if (first >= size) return true;
  }
  range->First = first;
  // `size` is at least 1 here, since both branches have returned for an empty body, so the
  // subtraction cannot wrap.
  range->Last = std::min(last, size - 1);
  *usable = true;
  return true;
}

int OpenBeneathWithKernel(int rootFd, const std::string& path) {
  open_how how{};
  // O_NONBLOCK keeps the open from waiting for a writer when the name is a pipe. FileResponse
  // turns the pipe away afterwards.
  how.flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  // EAGAIN: a folder on the way was renamed meanwhile; a few more tries, then
  // it counts as not found, so that a client swapping folders cannot hold a thread.
  for (int tries = 0;; ++tries) {
    long fd = syscall(SYS_openat2, rootFd, path.c_str(), &how, sizeof how);
    // An interrupted call is repeated without a limit, while EAGAIN ends the loop once `tries` has
    // reached 8.
    if (fd < 0 && (errno == EINTR || (errno == EAGAIN && tries < 8))) continue;
    if (fd < 0 && errno == EAGAIN) errno = ENOENT;
    return static_cast<int>(fd);
  }
}

// The folders that a walk has entered, the root first (not closed: not ours).
struct FolderStack {
  std::vector<int> Fds;
  ~FolderStack() {
    for (size_t i = 1; i < Fds.size(); ++i) close(Fds[i]);
  }
};

void PushNames(std::string_view path, std::deque<std::string>* names) {
  std::vector<std::string> found;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view name = path.substr(start, slash - start);
    if (!name.empty() && name != ".") found.emplace_back(name);
    start = slash + 1;
  }
  // Puts the names in front of those still waiting and keeps their order: with "c" left, a link to
  // "x/../y" gives x, .., y, c. The ".." stays in, for the walk to handle.
  names->insert(names->begin(), found.begin(), found.end());
}

// Ends a walk through links that point at each other, which would otherwise never finish.
constexpr int MaxLinksInAPath = 40;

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

int OpenBeneath(int rootFd, const std::string& path) {
  int fd = OpenBeneathWithKernel(rootFd, path);
  // ENOSYS comes from a kernel without openat2, and EPERM can come from a sandbox that filters
  // system calls. Other errors are final, such as EXDEV for a path that leads out.
  if (fd < 0 && (errno == ENOSYS || errno == EPERM)) return OpenBeneathByWalk(rootFd, path);
  return fd;
}

// Works with a queue of names still to open and a stack of folders already open, opening each name
// from the top folder. A ".." pops the stack instead of asking the file system for the parent, so
// a folder moved meanwhile cannot lead the walk above the root.
int OpenBeneathByWalk(int rootFd, const std::string& path) {
  FolderStack folders;
  folders.Fds.push_back(rootFd);
  std::deque<std::string> names;
  PushNames(path, &names);
  // Opens the root anew rather than returning `rootFd`, because the caller closes what it gets.
  if (names.empty()) return openat(rootFd, ".", O_RDONLY | O_CLOEXEC);
  int links = 0;
  while (!names.empty()) {
    std::string name = std::move(names.front());
    names.pop_front();
    if (name == "..") {
      if (folders.Fds.size() == 1) return -1;  // above the root
      close(folders.Fds.back());
      folders.Fds.pop_back();
      // The path ended in "..". The folder is opened again, since the stack closes its own
      // descriptor on return.
      if (names.empty()) return openat(folders.Fds.back(), ".", O_RDONLY | O_CLOEXEC);
      continue;
    }
    // Every name but the last must be a folder, and the last may be of any kind. O_NOFOLLOW makes
    // a link fail instead of being followed, so its target goes through the same checks.
    int flags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY |
                (names.empty() ? O_RDONLY | O_NONBLOCK : O_RDONLY | O_DIRECTORY);
    int fd = openat(folders.Fds.back(), name.c_str(), flags);
    // A link gives ELOOP as the last name but ENOTDIR where O_DIRECTORY is set. A plain file in
    // the middle also gives ENOTDIR, and then readlinkat fails and ends the walk.
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) {
      // A link: its target is walked instead, from the folder that holds it.
      char target[PATH_MAX];
      ssize_t length = readlinkat(folders.Fds.back(), name.c_str(), target, sizeof target);
      if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return -1;
      // The count runs over the whole walk, not per name, so the 41st link is refused.
      if (target[0] == '/' || ++links > MaxLinksInAPath) return -1;
      PushNames(std::string_view(target, static_cast<size_t>(length)), &names);
      // The target held no names, as with a link to ".", so it means the folder that holds the
      // link.
      if (names.empty()) return openat(folders.Fds.back(), ".", O_RDONLY | O_CLOEXEC);
      continue;
    }
    if (fd < 0) return -1;
    // This descriptor never went onto the stack, so it stays open for the caller.
    if (names.empty()) return fd;
    folders.Fds.push_back(fd);
  }
  return -1;
}

bool ParseHttpDate(std::string_view text, time_t* when) {
  tm parts{};
  int year = 0;
  if (!TakeDayName(&text)) return false;
  // The separator after the day name picks the form: a comma starts the first two, a blank the C
  // form.
  if (TakeLiteral(&text, ", ")) {
    int day = 0;
    if (!TakeDigits(&text, 2, &day)) return false;
    parts.tm_mday = day;
    if (TakeLiteral(&text, " ")) {  // Sun, 06 Nov 1994 08:49:37 GMT
      if (!TakeMonth(&text, &parts.tm_mon) || !TakeLiteral(&text, " ") ||
          !TakeDigits(&text, 4, &year))
        return false;
    } else {  // Sunday, 06-Nov-94 08:49:37 GMT
      if (!TakeLiteral(&text, "-") || !TakeMonth(&text, &parts.tm_mon) ||
          !TakeLiteral(&text, "-") || !TakeDigits(&text, 2, &year))
        return false;
      // Two digits are split at 70: 94 becomes 1994, and 24 becomes 2024.
      year += year < 70 ? 2000 : 1900;
    }
    if (!TakeLiteral(&text, " ") || !TakeClock(&text, &parts) || !TakeLiteral(&text, " GMT"))
      return false;
  } else {  // Sun Nov  6 08:49:37 1994
    if (!TakeLiteral(&text, " ") || !TakeMonth(&text, &parts.tm_mon) || !TakeLiteral(&text, " ") ||
        !TakeDigits(&text, 2, &parts.tm_mday) || !TakeLiteral(&text, " ") ||
        !TakeClock(&text, &parts) || !TakeLiteral(&text, " ") || !TakeDigits(&text, 4, &year))
      return false;
  }
  // Second 60 is allowed for a leap second. The day is not checked against its month, so timegm
  // carries 31 Feb over into March.
  if (!text.empty() || parts.tm_mday < 1 || parts.tm_mday > 31 || parts.tm_hour > 23 ||
      parts.tm_min > 59 || parts.tm_sec > 60)
    return false;
  parts.tm_year = year - 1900;
  *when = timegm(&parts);
  return true;
}

RangeAnswer ParseRanges(std::string_view header, uint64_t size, std::vector<ByteRange>* ranges) {
  ranges->clear();
  size_t equals = header.find('=');
  if (equals == std::string_view::npos ||
      !EqualsIgnoringCase(TrimBlanks(header.substr(0, equals)), "bytes"))
    return RangeAnswer::Whole;
  std::string_view set = header.substr(equals + 1);
  size_t items = 0;
  uint64_t total = 0;
  for (size_t start = 0; start <= set.size();) {
    size_t comma = std::min(set.find(',', start), set.size());
    std::string_view item = TrimBlanks(set.substr(start, comma - start));
    start = comma + 1;
    if (item.empty()) continue;  // a list may hold empty elements
    // Counts well-formed ranges past the end too, but not empty elements.
    if (++items > MaxRanges) return RangeAnswer::Whole;
    ByteRange range;
    bool usable = false;
    if (!ParseOneRange(item, size, &range, &usable)) return RangeAnswer::Whole;
    if (!usable) continue;
    // Asking for more than the body holds is asking for it whole, once.
    uint64_t length = range.Last - range.First + 1;
    // `total` never exceeds `size`, so the subtraction cannot wrap, as adding first could. For a
    // body of 100, "0-59,50-99" takes 60, and then 50 is more than the 40 left.
    if (length > size - total) return RangeAnswer::Whole;
    total += length;
    ranges->push_back(range);
  }
  // "bytes=" or "bytes=,," asks for nothing and gets the whole body. Only ranges that all lie past
  // the end lead to 416.
  if (items == 0) return RangeAnswer::Whole;
  if (ranges->empty()) return RangeAnswer::Unsatisfiable;
  std::sort(ranges->begin(), ranges->end(),
            [](const ByteRange& a, const ByteRange& b) { return a.First < b.First; });
  // Merges in place: `kept` is the last finished range, and sorting by First means a new range can
  // only touch that one. "0-4" and "5-9" become 0-9, because 5 <= 4 + 1.
  size_t kept = 0;
  for (size_t i = 1; i < ranges->size(); ++i) {
    ByteRange& last = (*ranges)[kept];
    if ((*ranges)[i].First <= last.Last + 1)
      last.Last = std::max(last.Last, (*ranges)[i].Last);
    else
      (*ranges)[++kept] = (*ranges)[i];
  }
  ranges->resize(kept + 1);
  return RangeAnswer::Partial;
}

bool IsServedHost(std::string_view host, const std::string& bind, int port) {
  int givenPort = 0;
  std::string name = HostPart(host, &givenPort);
  // A header without a port reads as 0 and passes only when the server is on port 80.
  if (givenPort != port && !(givenPort == 0 && port == 80)) return false;
  if (name == "127.0.0.1" || name == "localhost" || name == "[::1]") return true;
  std::string bound = HostFormOf(bind);
  if (bound == "0.0.0.0" || bound == "[::]") return IsAddressLiteral(name);
  return !name.empty() && name == bound;
}

std::string ContentTypeOf(std::string_view name) {
  size_t slash = name.rfind('/');
  std::string_view leaf = slash == std::string_view::npos ? name : name.substr(slash + 1);
  // Only the last ending counts: "app.min.js" is looked up as ".js". The folder part was cut off
  // first, so a dot in a folder's name plays no role.
  size_t dot = leaf.rfind('.');
  if (dot != std::string_view::npos) {
    for (const TypeEntry& entry : ContentTypes)
      if (EqualsIgnoringCase(leaf.substr(dot), entry.Ending)) return std::string(entry.Type);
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

// Returns the first header of that name, in any case of letters. A missing header and an empty one
// both give "", so callers cannot tell them apart.
std::string HeaderValue(const HttpRequest& request, std::string_view name) {
  for (const auto& [key, value] : request.Headers)
    if (EqualsIgnoringCase(key, name)) return value;
  return std::string();
}

}  // namespace prsloom
