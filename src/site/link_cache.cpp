// A line: "TIME TAB ALIVE TAB STATUS TAB WHY TAB ADDRESS LF". An address
// holds no tab and no line end (a browser drops them), and WHY is ours.
#include "site/link_cache.h"

#include <string_view>

#include "base/file_read.h"
#include "base/file_write.h"
#include "base/number_text.h"

namespace prsloom {

// Age is not looked at here, so entries older than LinkCacheSeconds are returned too. When an
// address stands on two lines, the later one wins.
std::map<std::string, CachedAnswer> ReadLinkCache(const std::string& name) {
  std::map<std::string, CachedAnswer> cache;
  const Result<std::string> bytes = ReadFileBytes(name);
  if (!bytes.Ok()) return cache;
  std::string_view text = bytes.Value;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // Without a final LF, `end` is npos and substr takes all that is left.
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    std::string_view fields[5];
    size_t count = 0;
    // Cuts four fields off the front; what remains after the fourth tab is the address.
    for (; count < 4; ++count) {
      const size_t tab = line.find('\t');
      if (tab == std::string_view::npos) break;
      fields[count] = line.substr(0, tab);
      line.remove_prefix(tab + 1);
    }
    if (count != 4 || line.empty()) continue;
    fields[4] = line;
    CachedAnswer entry;
    long long alive = 0;
    long long status = 0;
    // One number that is unreadable or out of range drops the whole line, but the lines after it
    // are still read.
    if (!ReadDecimal(fields[0], &entry.Time) || !ReadDecimal(fields[1], &alive) || alive > 1 ||
        !ReadDecimal(fields[2], &status) || status > 999)
      continue;
    entry.Answer.Alive = alive == 1;
    entry.Answer.Status = static_cast<long>(status);
    entry.Answer.Why = fields[3];
    cache[std::string(fields[4])] = entry;
  }
  return cache;
}

Status WriteLinkCache(const std::string& name, const std::map<std::string, CachedAnswer>& cache,
                      long long now) {
  std::string bytes;
  for (const auto& [address, entry] : cache) {
    // With `now` at 200000, a time of 113600 is dropped and 113601 is kept. A time ahead of `now`,
    // as after a clock was set back, would otherwise be kept for too long.
    if (entry.Time + LinkCacheSeconds <= now || entry.Time > now) continue;
    // Such an address would break the line format, so its answer is not kept.
    if (address.find_first_of("\t\r\n") != std::string::npos) continue;
    // Changed in a copy, since the reader counts tabs to find the address and a line end would
    // split the entry.
    std::string why = entry.Answer.Why;
    for (char& c : why)
      if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    bytes.append(std::to_string(entry.Time)).append("\t");
    bytes.append(entry.Answer.Alive ? "1" : "0").append("\t");
    bytes.append(std::to_string(entry.Answer.Status)).append("\t");
    bytes.append(why).append("\t").append(address).append("\n");
  }
  return ReplaceFile(name, bytes).Failure;
}

}  // namespace prsloom
